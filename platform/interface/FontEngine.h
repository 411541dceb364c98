// The glyph source of BFont and the renderer. Text is shaped and glyphs are
// rendered by the font module (FontShaper: fontconfig, fribidi, HarfBuzz,
// FreeType), loaded on first need; what it answered is kept here by font,
// size and glyph, and what a run used is saved in the start-up text cache
// (TextCache), so the next start of the same program draws text it drew
// before without loading the module at all. Measuring and drawing use the
// same shaped runs, so a width is the width drawn. Colour glyphs (emoji)
// are kept as premultiplied ARGB. Without a usable font every measure is
// estimated from the size and no glyph is drawn; a warning is printed once.
//
// Threads: one lock (Lock()) guards the caches and every call into the
// module. The *Locked calls expect it held; the others take it themselves.
// SaveIfChanged may run on any thread; saves take turns under their own
// lock and write the file without holding the engine's.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <Font.h>

#include "FontShaper.h"

namespace platform {

struct TextCacheContents;

class FontEngine {
public:
	static FontEngine& Instance();
	// Called when a display opens (any thread, once is enough): reads the
	// start-up text cache and, when it cannot answer this start, begins
	// loading the font module and fontconfig's configuration on a thread
	// of its own, so the first text measured finds them ready.
	static void LoadConfigurationAhead();

	std::mutex& Lock() { return fLock; }
	// The text shaped with the face's font and its fallbacks. The reference
	// stays valid while the lock is held.
	const ShapedText& ShapeLocked(font_face_kind kind, float size, const char* utf8, int32 length);
	// NULL when nothing can be drawn for the glyph.
	const Glyph* GlyphLocked(int32 font, float size, uint32 index);

	float StringWidth(font_face_kind kind, float size, const char* utf8, int32 length);
	void GetHeight(font_face_kind kind, float size, font_height* height);
	// The font file behind a face, empty when none was found.
	std::string FacePath(font_face_kind kind);
	// The font file that draws `code` in a face's text, empty when none.
	std::string FontPathFor(font_face_kind kind, uint32 code);

	// Writes the start-up text cache when this run shaped or rendered text
	// the cache did not hold. A window calls it once its first frame is on
	// the screen and when it quits: not at every frame, so a window whose
	// texts keep changing (a live count) does not rewrite the file each time.
	void SaveIfChanged();
	// Whether this process has loaded the font module (for tests).
	bool ShaperLoaded();

private:
	FontEngine();
	void LoadCacheLocked();
	FontShaper* ShaperLocked();
	int32 NumberLocked(const FontFile& file);
	void KeepShapedLocked(const std::string& key, ShapedText&& shaped, bool used);
	void FillContentsLocked(TextCacheContents* contents);

	std::mutex fLock;
	std::mutex fSaveLock;  // one save at a time (they share a temporary file name)
	bool fCacheRead = false;
	bool fCacheValid = false;
	FontShaper* fShaper = NULL;  // owned by the loader, never freed
	bool fShaperTried = false;
	std::atomic<bool> fChanged{false};
	std::vector<FontFile> fFiles;  // our font numbers
	std::unordered_map<int32, int32> fFromShaper;  // the module's numbers to ours
	std::unordered_map<int32, int32> fToShaper;  // ours to the module's, -1 unusable
	std::unordered_map<uint64, Glyph> fGlyphs;
	std::unordered_map<uint64, font_height> fHeights;
	// Shaped texts, most recently used first. `used` marks what this run
	// asked for, which the cache saves first.
	struct Shaped {
		std::string key;
		ShapedText text;
		bool used;
	};
	std::list<Shaped> fShapedOrder;
	std::unordered_map<std::string, std::list<Shaped>::iterator> fShaped;
};

}  // namespace platform
