// The glyph source of BFont and the renderer: faces found through
// fontconfig, rendered by FreeType into 8-bit coverage, cached by face, size
// and character. Without a usable font every measure is estimated from the
// size and no glyph is drawn; a warning is printed once.
//
// Threads: one lock (Lock()) guards FreeType and the cache. The *Locked
// calls expect it held; the others take it themselves.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <Font.h>
#include <Utf8.h>

namespace platform {

struct Glyph {
	int32 width = 0;
	int32 height = 0;
	int32 left = 0;  // from the pen to the bitmap's left edge
	int32 top = 0;   // from the baseline up to the bitmap's top row
	float advance = 0;
	std::vector<uint8> coverage;
};

class FontEngine {
public:
	static FontEngine& Instance();

	std::mutex& Lock() { return fLock; }
	// NULL when the face has no glyph for the character and no fallback.
	const Glyph* GlyphLocked(font_face_kind kind, float size, uint32 code);

	float StringWidth(font_face_kind kind, float size, const char* utf8, int32 length);
	void GetHeight(font_face_kind kind, float size, font_height* height);
	// The font file behind a face, empty when none was found.
	std::string FacePath(font_face_kind kind);

private:
	FontEngine();
	struct Face;
	Face* FaceLocked(font_face_kind kind, float size);

	std::mutex fLock;
	void* fLibrary;  // FT_Library
	std::map<int32, Face*> fFaces;  // by kind
	std::unordered_map<uint64, Glyph> fGlyphs;
	bool fWarned;
};

}  // namespace platform
