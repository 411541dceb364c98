// FreeType, fontconfig, HarfBuzz and fribidi behind BFont: finding each
// face's font and its fallbacks, splitting text into runs, shaping them,
// rendering glyphs and keeping them.
#include "FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace platform {

namespace {

const size_t kShapedCacheSize = 512;

// Characters that belong to the character before them whatever font has
// them: marks, joiners, variation selectors, emoji modifiers and tags.
bool continues_cluster(uint32 code)
{
	if (code == 0x200d || code == 0x200c || (code >= 0xfe00 && code <= 0xfe0f)
		|| (code >= 0xe0100 && code <= 0xe01ef) || (code >= 0x1f3fb && code <= 0x1f3ff)
		|| (code >= 0xe0020 && code <= 0xe007f) || code == 0x20e3)
		return true;
	hb_unicode_general_category_t category
		= hb_unicode_general_category(hb_unicode_funcs_get_default(), code);
	return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK
		|| category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK
		|| category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
}

// Pictographs drawn as emoji by default; they go to the colour font first
// even when a text font has a plain form.
bool emoji_presentation(uint32 code)
{
	return (code >= 0x1f300 && code <= 0x1faff) || (code >= 0x1f000 && code <= 0x1f2ff)
		|| (code >= 0x1f1e6 && code <= 0x1f1ff);
}

hb_script_t script_of(uint32 code)
{
	return hb_unicode_script(hb_unicode_funcs_get_default(), code);
}

bool neutral_script(hb_script_t script)
{
	return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED
		|| script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

struct FontEngine::Font {
	std::string path;
	int index = 0;
	FcCharSet* charset = NULL;  // owned copy
	bool opened = false;
	FT_Face face = NULL;
	hb_font_t* shaper = NULL;
	uint32 pixels = 0;  // the size the FreeType face is set to now
	float bitmapScale = 1;  // from the selected strike to the pixel size
};

struct FontEngine::Chain {
	int32 primary = -1;
	int32 emoji = -1;
	std::vector<int32> fallbacks;  // fontconfig's order, primary first
	std::unordered_map<uint32, int32> byCode;
};

namespace {

// fontconfig reads its whole configuration (some fifty XML files) at its
// first use, about 5 ms. A program that opens a display starts that on a
// thread of its own, so it runs while the first window is set up, and the
// first measure of text waits only for what is left. The thread is detached
// (a process may end before it does, or never measure text) and says when
// it is done; gAheadLock guards the three flags. Lock and condition are
// never destroyed, since the thread may still use them while the process
// exits.
std::mutex& gAheadLock = *new std::mutex;
std::condition_variable& gAheadDone = *new std::condition_variable;
bool gAheadStarted = false;
bool gAheadFinished = false;
bool gAheadTaken = false;  // waited for, or never to start

void wait_for_configuration()
{
	std::unique_lock<std::mutex> lock(gAheadLock);
	gAheadTaken = true;
	gAheadDone.wait(lock, [] { return !gAheadStarted || gAheadFinished; });
}

}  // namespace

void FontEngine::LoadConfigurationAhead()
{
	std::lock_guard<std::mutex> lock(gAheadLock);
	if (gAheadStarted || gAheadTaken)
		return;
	gAheadStarted = true;
	std::thread([] {
		FcInit();
		std::lock_guard<std::mutex> done(gAheadLock);
		gAheadFinished = true;
		gAheadDone.notify_all();
	}).detach();
}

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

static FcPattern* prepared_pattern(const char* query)
{
	FcPattern* pattern = FcNameParse((const FcChar8*)query);
	if (pattern == NULL)
		return NULL;
	FcConfigSubstitute(NULL, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	return pattern;
}

FontEngine::Chain& FontEngine::ChainLocked(font_face_kind kind)
{
	auto it = fChains.find(kind);
	if (it != fChains.end())
		return *it->second;
	Chain* chain = new Chain();
	fChains[kind] = chain;
	auto add = [this](FcPattern* font) -> int32 {
		FcChar8* file = NULL;
		if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == NULL)
			return -1;
		int index = 0;
		if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
			index = 0;
		for (size_t i = 0; i < fFonts.size(); i++)
			if (fFonts[i]->path == (const char*)file && fFonts[i]->index == index)
				return (int32)i;
		Font* entry = new Font();
		entry->path = (const char*)file;
		entry->index = index;
		FcCharSet* charset = NULL;
		if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset != NULL)
			entry->charset = FcCharSetCopy(charset);
		fFonts.push_back(entry);
		return (int32)fFonts.size() - 1;
	};
	wait_for_configuration();
	if (FcInit()) {
		const char* query = kind == B_BOLD_FACE_KIND ? "sans-serif:weight=bold"
			: kind == B_FIXED_FACE_KIND ? "monospace" : "sans-serif:weight=regular";
		FcPattern* pattern = prepared_pattern(query);
		if (pattern != NULL) {
			FcResult result;
			FcFontSet* set = FcFontSort(NULL, pattern, FcTrue, NULL, &result);
			if (set != NULL) {
				for (int i = 0; i < set->nfont; i++) {
					FcPattern* font = FcFontRenderPrepare(NULL, pattern, set->fonts[i]);
					if (font == NULL)
						continue;
					int32 number = add(font);
					if (number >= 0
						&& std::find(chain->fallbacks.begin(), chain->fallbacks.end(), number)
							== chain->fallbacks.end())
						chain->fallbacks.push_back(number);
					FcPatternDestroy(font);
				}
				FcFontSetDestroy(set);
			}
			FcPatternDestroy(pattern);
		}
		FcPattern* emoji = prepared_pattern("emoji:color=true");
		if (emoji != NULL) {
			FcResult result;
			FcPattern* match = FcFontMatch(NULL, emoji, &result);
			if (match != NULL) {
				int32 number = add(match);
				if (number >= 0 && fFonts[number]->charset != NULL
					&& FcCharSetHasChar(fFonts[number]->charset, 0x1f600))
					chain->emoji = number;
				FcPatternDestroy(match);
			}
			FcPatternDestroy(emoji);
		}
	}
	for (int32 number : chain->fallbacks) {
		if (OpenLocked(number) != NULL) {
			chain->primary = number;
			break;
		}
	}
	if (chain->primary < 0 && !fWarned) {
		fWarned = true;
		fprintf(stderr, "huemark-platform: no usable font found through fontconfig; text will not be drawn\n");
	}
	return *chain;
}

FontEngine::Font* FontEngine::OpenLocked(int32 number)
{
	if (number < 0 || number >= (int32)fFonts.size())
		return NULL;
	Font* font = fFonts[number];
	if (!font->opened) {
		font->opened = true;
		FT_Face face;
		if (fLibrary != NULL
			&& FT_New_Face((FT_Library)fLibrary, font->path.c_str(), font->index, &face) == 0) {
			font->face = face;
			hb_blob_t* blob = hb_blob_create_from_file(font->path.c_str());
			hb_face_t* hbFace = hb_face_create(blob, font->index);
			font->shaper = hb_font_create(hbFace);
			hb_face_destroy(hbFace);
			hb_blob_destroy(blob);
		}
	}
	return font->face != NULL ? font : NULL;
}

int32 FontEngine::FontForLocked(Chain& chain, uint32 code)
{
	auto it = chain.byCode.find(code);
	if (it != chain.byCode.end())
		return it->second;
	int32 chosen = -1;
	auto has = [this](int32 number, uint32 c) {
		Font* font = fFonts[number];
		return font->charset != NULL && FcCharSetHasChar(font->charset, c)
			&& OpenLocked(number) != NULL;
	};
	if (emoji_presentation(code) && chain.emoji >= 0 && has(chain.emoji, code))
		chosen = chain.emoji;
	for (size_t i = 0; chosen < 0 && i < chain.fallbacks.size(); i++)
		if (has(chain.fallbacks[i], code))
			chosen = chain.fallbacks[i];
	if (chosen < 0 && chain.emoji >= 0 && has(chain.emoji, code))
		chosen = chain.emoji;
	if (chosen < 0)
		chosen = chain.primary;  // its replacement glyph
	chain.byCode[code] = chosen;
	return chosen;
}

void FontEngine::ShapeRunLocked(int32 number, float size, const std::vector<uint32>& codes,
	const std::vector<int32>& offsets, int32 begin, int32 end, bool rtl, float* pen,
	std::vector<ShapedGlyph>* out)
{
	Font* font = OpenLocked(number);
	if (font == NULL || font->shaper == NULL)
		return;
	int32 scale = (int32)std::lround(size * 64);
	hb_font_set_scale(font->shaper, scale, scale);
	hb_buffer_t* buffer = hb_buffer_create();
	for (int32 i = begin; i < end; i++)
		hb_buffer_add(buffer, codes[i], offsets[i]);
	hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
	hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	hb_buffer_guess_segment_properties(buffer);
	hb_shape(font->shaper, buffer, NULL, 0);
	unsigned int count = 0;
	hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
	hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
	for (unsigned int i = 0; i < count; i++) {
		ShapedGlyph glyph;
		glyph.font = number;
		glyph.index = info[i].codepoint;
		glyph.x = *pen + position[i].x_offset / 64.0f;
		glyph.y = -position[i].y_offset / 64.0f;
		glyph.advance = position[i].x_advance / 64.0f;
		glyph.cluster = (int32)info[i].cluster;
		out->push_back(glyph);
		*pen += glyph.advance;
	}
	hb_buffer_destroy(buffer);
}

const ShapedText& FontEngine::ShapeLocked(font_face_kind kind, float size, const char* utf8,
	int32 length)
{
	std::string key;
	key.reserve(length + 8);
	key.append((const char*)&kind, sizeof(kind));
	key.append((const char*)&size, sizeof(size));
	key.append(utf8, length);
	auto hit = fShaped.find(key);
	if (hit != fShaped.end()) {
		fShapedOrder.splice(fShapedOrder.begin(), fShapedOrder, hit->second);
		return hit->second->second;
	}

	std::vector<uint32> codes;
	std::vector<int32> offsets;
	for (const char* p = utf8; p < utf8 + length;) {
		offsets.push_back((int32)(p - utf8));
		codes.push_back(next_utf8(&p, utf8 + length));
	}
	int32 count = (int32)codes.size();
	ShapedText shaped;
	Chain& chain = ChainLocked(kind);
	if (chain.primary < 0) {
		// Without a font text still takes room, so layouts stay sane.
		float advance = std::round(size * 0.6f);
		for (int32 i = 0; i < count; i++)
			shaped.glyphs.push_back(ShapedGlyph{-1, 0, advance * i, 0, advance, offsets[i]});
		shaped.width = advance * count;
	} else if (count > 0) {
		// Direction: the paragraph's embedding levels from fribidi.
		std::vector<FriBidiCharType> types(count);
		std::vector<FriBidiBracketType> brackets(count);
		std::vector<FriBidiLevel> levels(count);
		fribidi_get_bidi_types((const FriBidiChar*)codes.data(), count, types.data());
		fribidi_get_bracket_types((const FriBidiChar*)codes.data(), count, types.data(),
			brackets.data());
		FriBidiParType direction = FRIBIDI_PAR_ON;
		if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction,
				levels.data())
			== 0)
			std::fill(levels.begin(), levels.end(), 0);

		// Fonts and scripts per character; a run ends where either changes.
		std::vector<int32> fonts(count);
		std::vector<hb_script_t> scripts(count);
		for (int32 i = 0; i < count; i++) {
			uint32 code = codes[i];
			scripts[i] = script_of(code);
			if (i > 0 && continues_cluster(code)) {
				fonts[i] = fonts[i - 1];
				scripts[i] = scripts[i - 1];
				continue;
			}
			int32 font = FontForLocked(chain, code);
			// Spaces and punctuation stay in the run around them when its
			// font has them, so "日本 語" is one run.
			if (i > 0 && neutral_script(scripts[i]) && !emoji_presentation(code)
				&& fonts[i - 1] != chain.emoji && fFonts[fonts[i - 1]]->charset != NULL
				&& FcCharSetHasChar(fFonts[fonts[i - 1]]->charset, code))
				font = fonts[i - 1];
			fonts[i] = font;
			if (neutral_script(scripts[i]) && i > 0)
				scripts[i] = scripts[i - 1];
		}
		struct Run {
			int32 begin, end;
			int32 level;
		};
		std::vector<Run> runs;
		for (int32 i = 0; i < count; i++) {
			bool split = runs.empty() || fonts[i] != fonts[runs.back().begin]
				|| levels[i] != runs.back().level
				|| (!neutral_script(scripts[i]) && !neutral_script(scripts[runs.back().begin])
					&& scripts[i] != scripts[runs.back().begin]);
			if (split)
				runs.push_back(Run{i, i + 1, levels[i]});
			else
				runs.back().end = i + 1;
		}
		// Visual order: from the highest level down to the lowest odd one,
		// every stretch of runs at that level or above is reversed.
		int32 highest = 0, lowestOdd = 255;
		for (const Run& run : runs) {
			highest = std::max(highest, run.level);
			if (run.level % 2 == 1)
				lowestOdd = std::min(lowestOdd, run.level);
		}
		for (int32 level = highest; level >= lowestOdd && level > 0; level--) {
			for (size_t i = 0; i < runs.size();) {
				if (runs[i].level < level) {
					i++;
					continue;
				}
				size_t j = i;
				while (j < runs.size() && runs[j].level >= level)
					j++;
				std::reverse(runs.begin() + i, runs.begin() + j);
				i = j;
			}
		}
		float pen = 0;
		for (const Run& run : runs)
			ShapeRunLocked(fonts[run.begin], size, codes, offsets, run.begin, run.end,
				run.level % 2 == 1, &pen, &shaped.glyphs);
		shaped.width = pen;
	}

	if (fShapedOrder.size() >= kShapedCacheSize) {
		fShaped.erase(fShapedOrder.back().first);
		fShapedOrder.pop_back();
	}
	fShapedOrder.emplace_front(key, std::move(shaped));
	fShaped[key] = fShapedOrder.begin();
	return fShapedOrder.front().second;
}

// Scales a colour bitmap down (or up) by area averaging, so a 109-pixel
// emoji strike becomes a smooth glyph of the text's size.
static void scale_color(const std::vector<uint32>& source, int32 width, int32 height, float scale,
	Glyph* glyph)
{
	int32 outWidth = std::max(1, (int32)std::lround(width * scale));
	int32 outHeight = std::max(1, (int32)std::lround(height * scale));
	glyph->width = outWidth;
	glyph->height = outHeight;
	glyph->color.assign((size_t)outWidth * outHeight, 0);
	float step = 1 / scale;
	for (int32 y = 0; y < outHeight; y++) {
		int32 y0 = (int32)(y * step), y1 = std::max(y0 + 1, std::min(height, (int32)((y + 1) * step)));
		for (int32 x = 0; x < outWidth; x++) {
			int32 x0 = (int32)(x * step);
			int32 x1 = std::max(x0 + 1, std::min(width, (int32)((x + 1) * step)));
			uint32 sum[4] = {0, 0, 0, 0};
			int32 n = 0;
			for (int32 sy = y0; sy < y1 && sy < height; sy++)
				for (int32 sx = x0; sx < x1 && sx < width; sx++, n++) {
					uint32 p = source[(size_t)sy * width + sx];
					for (int32 c = 0; c < 4; c++)
						sum[c] += (p >> (c * 8)) & 0xff;
				}
			if (n == 0)
				continue;
			uint32 out = 0;
			for (int32 c = 0; c < 4; c++)
				out |= (sum[c] / n) << (c * 8);
			glyph->color[(size_t)y * outWidth + x] = out;
		}
	}
}

const Glyph* FontEngine::GlyphLocked(int32 number, float size, uint32 index)
{
	Font* font = OpenLocked(number);
	if (font == NULL)
		return NULL;
	uint32 pixels = (uint32)std::max(1L, std::lround(size));
	uint64 key = ((uint64)number << 48) | ((uint64)(pixels & 0xffff) << 32) | index;
	auto it = fGlyphs.find(key);
	if (it != fGlyphs.end())
		return &it->second;
	FT_Face ft = font->face;
	if (font->pixels != pixels) {
		font->bitmapScale = 1;
		if (FT_IS_SCALABLE(ft)) {
			FT_Set_Pixel_Sizes(ft, 0, pixels);
		} else if (ft->num_fixed_sizes > 0) {
			// Bitmap fonts: the smallest strike at least as big, else the
			// biggest, scaled to the size afterwards.
			int32 best = 0;
			for (int32 i = 0; i < ft->num_fixed_sizes; i++) {
				float ppem = ft->available_sizes[i].y_ppem / 64.0f;
				float bestPpem = ft->available_sizes[best].y_ppem / 64.0f;
				if ((ppem >= pixels && (bestPpem < pixels || ppem < bestPpem))
					|| (bestPpem < pixels && ppem > bestPpem))
					best = i;
			}
			FT_Select_Size(ft, best);
			float ppem = ft->available_sizes[best].y_ppem / 64.0f;
			font->bitmapScale = ppem > 0 ? pixels / ppem : 1;
		}
		font->pixels = pixels;
	}
	Glyph glyph;
	FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
	if (FT_HAS_COLOR(ft))
		flags |= FT_LOAD_COLOR;
	if (FT_Load_Glyph(ft, index, flags) != 0)
		return &(fGlyphs[key] = glyph);
	FT_GlyphSlot slot = ft->glyph;
	float scale = font->bitmapScale;
	glyph.advance = slot->advance.x / 64.0f * scale;
	glyph.left = (int32)std::lround(slot->bitmap_left * scale);
	glyph.top = (int32)std::lround(slot->bitmap_top * scale);
	const FT_Bitmap& bitmap = slot->bitmap;
	int32 width = (int32)bitmap.width, height = (int32)bitmap.rows;
	if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
		// Premultiplied B, G, R, A bytes; kept as 0xAARRGGBB.
		std::vector<uint32> color((size_t)width * height);
		for (int32 row = 0; row < height; row++) {
			const uint8* in = bitmap.buffer + row * bitmap.pitch;
			for (int32 col = 0; col < width; col++, in += 4)
				color[(size_t)row * width + col]
					= ((uint32)in[3] << 24) | ((uint32)in[2] << 16) | ((uint32)in[1] << 8) | in[0];
		}
		if (scale == 1) {
			glyph.width = width;
			glyph.height = height;
			glyph.color = std::move(color);
		} else {
			scale_color(color, width, height, scale, &glyph);
		}
	} else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
		glyph.width = width;
		glyph.height = height;
		glyph.coverage.resize((size_t)width * height);
		for (int32 row = 0; row < height; row++)
			memcpy(&glyph.coverage[(size_t)row * width], bitmap.buffer + row * bitmap.pitch, width);
	} else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
		glyph.width = width;
		glyph.height = height;
		glyph.coverage.resize((size_t)width * height);
		for (int32 row = 0; row < height; row++)
			for (int32 col = 0; col < width; col++)
				glyph.coverage[(size_t)row * width + col]
					= (bitmap.buffer[row * bitmap.pitch + col / 8] & (0x80 >> (col & 7))) ? 255 : 0;
	}
	return &(fGlyphs[key] = std::move(glyph));
}

float FontEngine::StringWidth(font_face_kind kind, float size, const char* utf8, int32 length)
{
	if (utf8 == NULL || length <= 0)
		return 0;
	std::lock_guard<std::mutex> lock(fLock);
	return ShapeLocked(kind, size, utf8, length).width;
}

void FontEngine::GetHeight(font_face_kind kind, float size, font_height* height)
{
	std::lock_guard<std::mutex> lock(fLock);
	Chain& chain = ChainLocked(kind);
	Font* font = OpenLocked(chain.primary);
	if (font == NULL) {
		height->ascent = std::ceil(size * 0.8f);
		height->descent = std::ceil(size * 0.2f);
		height->leading = 0;
		return;
	}
	uint32 pixels = (uint32)std::max(1L, std::lround(size));
	if (font->pixels != pixels && FT_IS_SCALABLE(font->face)) {
		FT_Set_Pixel_Sizes(font->face, 0, pixels);
		font->pixels = pixels;
		font->bitmapScale = 1;
	}
	const FT_Size_Metrics& m = font->face->size->metrics;
	height->ascent = m.ascender / 64.0f;
	height->descent = -m.descender / 64.0f;
	height->leading = std::max(0.0f, m.height / 64.0f - height->ascent - height->descent);
}

std::string FontEngine::FacePath(font_face_kind kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	Chain& chain = ChainLocked(kind);
	return chain.primary >= 0 ? fFonts[chain.primary]->path : std::string();
}

std::string FontEngine::FontPathFor(font_face_kind kind, uint32 code)
{
	std::lock_guard<std::mutex> lock(fLock);
	Chain& chain = ChainLocked(kind);
	int32 number = FontForLocked(chain, code);
	if (number < 0)
		return std::string();
	Font* font = fFonts[number];
	if (font->charset == NULL || !FcCharSetHasChar(font->charset, code))
		return std::string();
	return font->path;
}

}  // namespace platform
