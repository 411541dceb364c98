// What the font module (platform/fonts/, loaded with dlopen by
// FontShaperLoader) does for the FontEngine: finding each face's fonts and
// fallbacks through fontconfig, shaping text into glyphs with HarfBuzz and
// fribidi, rendering glyphs with FreeType. The programs do not link those
// libraries: a start whose text the TextCache already holds never loads
// them.
//
// Fonts are numbered by the shaper; FontFile names the file behind a
// number, FontByFile numbers a file (opening it if needed), so glyphs of
// text shaped in an earlier run can still be rendered.
//
// Threads: none of its own. The FontEngine calls it only with its lock held.
#pragma once

#include <string>
#include <vector>

#include <Font.h>
#include <SupportDefs.h>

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

// A font file and the face in it.
struct FontFile {
	std::string path;
	int32 index = 0;
	bool operator==(const FontFile& other) const
	{
		return index == other.index && path == other.path;
	}
};

class FontShaper {
public:
	virtual ~FontShaper() {}

	// Reads fontconfig's configuration (slow: some fifty XML files). Called
	// once, before anything else, possibly on another thread than the rest.
	virtual void Prepare() = 0;

	// Glyphs of the text with the face's font and fallbacks; font -1 when
	// there is no usable font (the advances are then estimated).
	virtual void Shape(font_face_kind kind, float size, const char* utf8, int32 length,
		ShapedText* out) = 0;
	// False when nothing can be drawn for the glyph.
	virtual bool Render(int32 font, float size, uint32 index, Glyph* out) = 0;
	// False without a usable font.
	virtual bool Height(font_face_kind kind, float size, font_height* out) = 0;

	virtual FontFile FileOf(int32 font) = 0;
	// -1 when the file cannot be opened.
	virtual int32 FontByFile(const FontFile& file) = 0;

	// The font file behind a face, empty when none was found.
	virtual std::string FacePath(font_face_kind kind) = 0;
	// The font file that draws `code` in a face's text, empty when none.
	virtual std::string FontPathFor(font_face_kind kind, uint32 code) = 0;

	// Every file and folder whose change could change what this shaper
	// answers: fontconfig's configuration files and their folders, the font
	// folders, the user's configuration places (present or not), the
	// libraries the module uses. A cached answer is valid while none of
	// them changed.
	virtual std::vector<std::string> Dependencies() = 0;
};

}  // namespace platform

// The module's one entry point: a new shaper, or NULL when `version` is not
// the one the module was built with.
#define HUEMARK_FONT_SHAPER_ENTRY "huemark_create_font_shaper"
constexpr int kFontShaperVersion = 1;
extern "C" typedef platform::FontShaper* (*huemark_create_font_shaper_t)(int version);
