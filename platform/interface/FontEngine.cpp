// FreeType and fontconfig behind BFont: finding the sans faces, rendering
// glyphs and keeping them.
#include "FontEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

struct FontEngine::Face {
	FT_Face face = NULL;
	std::string path;
	float size = 0;  // the pixel size the face is set to now
};

FontEngine& FontEngine::Instance()
{
	// Never destroyed: windows may still measure text while static objects
	// of other files go away at exit.
	static FontEngine* engine = new FontEngine();
	return *engine;
}

FontEngine::FontEngine()
	: fLibrary(NULL), fWarned(false)
{
	FT_Library library;
	if (FT_Init_FreeType(&library) == 0)
		fLibrary = library;
}

static std::string find_font_file(font_face_kind kind, int* index)
{
	const char* query = kind == B_BOLD_FACE_KIND ? "sans-serif:weight=bold"
		: kind == B_FIXED_FACE_KIND ? "monospace" : "sans-serif:weight=regular";
	std::string found;
	if (!FcInit())
		return found;
	FcPattern* pattern = FcNameParse((const FcChar8*)query);
	if (pattern == NULL)
		return found;
	FcConfigSubstitute(NULL, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(NULL, pattern, &result);
	if (match != NULL) {
		FcChar8* file = NULL;
		if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != NULL)
			found = (const char*)file;
		if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
			*index = 0;
		FcPatternDestroy(match);
	}
	FcPatternDestroy(pattern);
	return found;
}

FontEngine::Face* FontEngine::FaceLocked(font_face_kind kind, float size)
{
	auto it = fFaces.find(kind);
	Face* face;
	if (it == fFaces.end()) {
		face = new Face();
		int index = 0;
		face->path = find_font_file(kind, &index);
		if (fLibrary != NULL && !face->path.empty()) {
			FT_Face ft;
			if (FT_New_Face((FT_Library)fLibrary, face->path.c_str(), index, &ft) == 0)
				face->face = ft;
		}
		if (face->face == NULL && !fWarned) {
			fWarned = true;
			fprintf(stderr, "huemark-platform: no usable font found through fontconfig; text will not be drawn\n");
		}
		fFaces[kind] = face;
	} else {
		face = it->second;
	}
	if (face->face == NULL)
		return face;
	if (face->size != size) {
		FT_Set_Pixel_Sizes(face->face, 0, (FT_UInt)std::lround(size));
		face->size = size;
	}
	return face;
}

const Glyph* FontEngine::GlyphLocked(font_face_kind kind, float size, uint32 code)
{
	uint32 pixels = (uint32)std::lround(size);
	uint64 key = ((uint64)kind << 56) | ((uint64)(pixels & 0xffff) << 32) | code;
	auto it = fGlyphs.find(key);
	if (it != fGlyphs.end())
		return &it->second;
	Face* face = FaceLocked(kind, size);
	Glyph glyph;
	if (face->face == NULL) {
		// Without a font text still takes room, so layouts stay sane.
		glyph.advance = std::round(size * 0.6f);
		return &(fGlyphs[key] = glyph);
	}
	FT_Face ft = face->face;
	FT_UInt index = FT_Get_Char_Index(ft, code);
	if (index == 0 && code != 0xfffd)
		index = FT_Get_Char_Index(ft, 0xfffd);
	if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
		return &(fGlyphs[key] = glyph);
	FT_GlyphSlot slot = ft->glyph;
	glyph.advance = slot->advance.x / 64.0f;
	glyph.left = slot->bitmap_left;
	glyph.top = slot->bitmap_top;
	const FT_Bitmap& bitmap = slot->bitmap;
	if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
		glyph.width = bitmap.width;
		glyph.height = bitmap.rows;
		glyph.coverage.resize((size_t)glyph.width * glyph.height);
		for (int32 row = 0; row < glyph.height; row++)
			memcpy(&glyph.coverage[(size_t)row * glyph.width], bitmap.buffer + row * bitmap.pitch,
				glyph.width);
	} else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
		glyph.width = bitmap.width;
		glyph.height = bitmap.rows;
		glyph.coverage.resize((size_t)glyph.width * glyph.height);
		for (int32 row = 0; row < glyph.height; row++)
			for (int32 col = 0; col < glyph.width; col++)
				glyph.coverage[(size_t)row * glyph.width + col]
					= (bitmap.buffer[row * bitmap.pitch + col / 8] & (0x80 >> (col & 7))) ? 255 : 0;
	}
	return &(fGlyphs[key] = std::move(glyph));
}

float FontEngine::StringWidth(font_face_kind kind, float size, const char* utf8, int32 length)
{
	if (utf8 == NULL)
		return 0;
	std::lock_guard<std::mutex> lock(fLock);
	const char* p = utf8;
	const char* end = utf8 + length;
	float width = 0;
	while (p < end) {
		const Glyph* glyph = GlyphLocked(kind, size, next_utf8(&p, end));
		if (glyph != NULL)
			width += glyph->advance;
	}
	return width;
}

void FontEngine::GetHeight(font_face_kind kind, float size, font_height* height)
{
	std::lock_guard<std::mutex> lock(fLock);
	Face* face = FaceLocked(kind, size);
	if (face->face == NULL || face->face->size == NULL) {
		height->ascent = std::ceil(size * 0.8f);
		height->descent = std::ceil(size * 0.2f);
		height->leading = 0;
		return;
	}
	const FT_Size_Metrics& m = face->face->size->metrics;
	height->ascent = m.ascender / 64.0f;
	height->descent = -m.descender / 64.0f;
	height->leading = std::max(0.0f, m.height / 64.0f - height->ascent - height->descent);
}

std::string FontEngine::FacePath(font_face_kind kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	return FaceLocked(kind, 12)->path;
}

}  // namespace platform
