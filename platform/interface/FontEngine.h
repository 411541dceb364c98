// The glyph source of BFont and the renderer: text is split into runs of one
// font (the face's own, or the first of fontconfig's fallback list that has
// the character) and one direction (fribidi's levels), each run is shaped by
// HarfBuzz, and the glyphs FreeType renders are cached by font, size and
// glyph. Measuring and drawing use the same shaped runs, so a width is the
// width drawn. Colour glyphs (emoji) are kept as premultiplied ARGB.
// Without a usable font every measure is estimated from the size and no
// glyph is drawn; a warning is printed once.
//
// Threads: one lock (Lock()) guards FreeType, HarfBuzz and the caches. The
// *Locked calls expect it held; the others take it themselves.
#pragma once

#include <list>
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
	std::vector<uint8> coverage;  // width × height, when not a colour glyph
	std::vector<uint32> color;    // premultiplied 0xAARRGGBB, colour glyphs
};

// One glyph of shaped text, in visual order: its font, its index in that
// font, where its pen sits from the text's origin, and the byte offset of
// the characters it came from.
struct ShapedGlyph {
	int32 font;
	uint32 index;
	float x;
	float y;
	float advance;
	int32 cluster;
};

struct ShapedText {
	std::vector<ShapedGlyph> glyphs;
	float width = 0;
};

class FontEngine {
public:
	static FontEngine& Instance();
	// Starts reading fontconfig's configuration on a thread of its own
	// (once; any thread), for the first text measured to find it done.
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

private:
	FontEngine();
	struct Font;
	struct Chain;
	Chain& ChainLocked(font_face_kind kind);
	Font* OpenLocked(int32 font);
	int32 FontForLocked(Chain& chain, uint32 code);
	void ShapeRunLocked(int32 font, float size, const std::vector<uint32>& codes,
		const std::vector<int32>& offsets, int32 begin, int32 end, bool rtl, float* pen,
		std::vector<ShapedGlyph>* out);

	std::mutex fLock;
	void* fLibrary;  // FT_Library
	std::vector<Font*> fFonts;  // every font file opened or listed, by number
	std::map<int32, Chain*> fChains;  // by face kind
	std::unordered_map<uint64, Glyph> fGlyphs;
	// Shaped texts, most recently used first, bounded.
	std::list<std::pair<std::string, ShapedText>> fShapedOrder;
	std::unordered_map<std::string, std::list<std::pair<std::string, ShapedText>>::iterator> fShaped;
	ShapedText fFallbackText;
	bool fWarned;
};

}  // namespace platform
