// The font module: fontconfig finds each face's font and its fallbacks,
// fribidi splits text by direction, HarfBuzz shapes each run of one font,
// FreeType renders the glyphs. Built as a module the interface kit loads
// with dlopen (FontShaperLoader), so a program whose text the start-up
// cache already holds never loads these libraries.
//
// Threads: the FontEngine calls it with its lock held; Prepare may run
// first on the loader's thread, before any other call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include <dlfcn.h>

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <FontShaper.h>
#include <Utf8.h>

namespace platform {

namespace {

// Characters that belong to the character before them whatever font has
// them: marks, joiners, variation selectors, emoji modifiers and tags.
bool continues_cluster(uint32 code)
{
	// The general category below would miss some of these: U+200D is a format character and
	// U+1F3FB a modifier symbol, not marks.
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
	// Spaces, digits and most punctuation are COMMON. Shape gives them the script of the character
	// before, so they do not cut a run.
	return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED
		|| script == HB_SCRIPT_UNKNOWN;
}

}  // namespace


// A font's number is its index in fFonts, which only grows, so the numbers in shaped glyphs stay
// usable by Render and FileOf. ChainFor lists the candidates for a face kind, FontFor picks one
// per character, and Open loads a file when it is first needed.
class FreeTypeShaper : public FontShaper {
public:
	FreeTypeShaper();

	void Prepare() override;
	void Shape(font_face_kind kind, float size, const char* utf8, int32 length,
		ShapedText* out) override;
	bool Render(int32 font, float size, uint32 index, Glyph* out) override;
	bool Height(font_face_kind kind, float size, font_height* out) override;
	FontFile FileOf(int32 font) override;
	int32 FontByFile(const FontFile& file) override;
	std::string FacePath(font_face_kind kind) override;
	std::string FontPathFor(font_face_kind kind, uint32 code) override;
	std::vector<std::string> Dependencies() override;

private:
	struct Font {
		std::string path;
		int index = 0;
		FcCharSet* charset = NULL;  // owned copy; NULL for a file numbered by FontByFile
		// Set by the first attempt to open the file, whether or not it worked; face tells the
		// result.
		bool opened = false;
		FT_Face face = NULL;
		hb_font_t* shaper = NULL;
		uint32 pixels = 0;  // the size the FreeType face is set to now
		float bitmapScale = 1;  // from the selected strike to the pixel size
	};
	struct Chain {
		int32 primary = -1;
		int32 emoji = -1;
		std::vector<int32> fallbacks;  // fontconfig's order, primary first
		// Remembers FontFor's answer for each character, including the fall back to primary.
		std::unordered_map<uint32, int32> byCode;
	};

	Chain& ChainFor(font_face_kind kind);
	Font* Open(int32 font);
	int32 FontFor(Chain& chain, uint32 code);
	void ShapeRun(int32 font, float size, const std::vector<uint32>& codes,
		const std::vector<int32>& offsets, int32 begin, int32 end, bool rtl, float* pen,
		std::vector<ShapedGlyph>* out);

	FT_Library fLibrary;
	std::vector<Font*> fFonts;  // every font file opened or listed, by number
	std::map<int32, Chain*> fChains;  // by face kind
	bool fWarned;
};

FreeTypeShaper::FreeTypeShaper()
	: fLibrary(NULL), fWarned(false)
{
	// If this fails fLibrary stays NULL, Open then refuses every font, and Shape lays out
	// placeholders.
	FT_Library library;
	if (FT_Init_FreeType(&library) == 0)
		fLibrary = library;
}

void FreeTypeShaper::Prepare()
{
	// Loads the fontconfig configuration and font list ahead of time; the FcInit in ChainFor then
	// finds them ready.
	FcInit();
}

static FcPattern* prepared_pattern(const char* query)
{
	FcPattern* pattern = FcNameParse((const FcChar8*)query);
	if (pattern == NULL)
		return NULL;
	// fontconfig expects both substitutions, the configuration's rules and then the defaults,
	// before a pattern is matched or sorted. The caller destroys the result.
	FcConfigSubstitute(NULL, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	return pattern;
}

FreeTypeShaper::Chain& FreeTypeShaper::ChainFor(font_face_kind kind)
{
	auto it = fChains.find(kind);
	if (it != fChains.end())
		return *it->second;
	Chain* chain = new Chain();
	// The map holds pointers, so a returned Chain reference stays good when other kinds are added.
	// A chain that ends up empty is kept as well and not searched for again.
	fChains[kind] = chain;
	// Turns a fontconfig pattern into a font number. The same path and index give the same number,
	// so face kinds that share a fallback also share its open face. Returns -1 for a pattern
	// without a file.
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
		// The charset belongs to the pattern, which is destroyed soon after; the copy keeps it for
		// FontFor.
		if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset != NULL)
			entry->charset = FcCharSetCopy(charset);
		fFonts.push_back(entry);
		return (int32)fFonts.size() - 1;
	};
	if (FcInit()) {
		const char* query = kind == B_BOLD_FACE_KIND ? "sans-serif:weight=bold"
			: kind == B_FIXED_FACE_KIND ? "monospace" : "sans-serif:weight=regular";
		FcPattern* pattern = prepared_pattern(query);
		if (pattern != NULL) {
			FcResult result;
			// FcTrue trims fonts that add no characters beyond those sorted before them, which
			// keeps the fallback list short.
			FcFontSet* set = FcFontSort(NULL, pattern, FcTrue, NULL, &result);
			if (set != NULL) {
				for (int i = 0; i < set->nfont; i++) {
					FcPattern* font = FcFontRenderPrepare(NULL, pattern, set->fonts[i]);
					if (font == NULL)
						continue;
					int32 number = add(font);
					// Two patterns can lead to one number; the first, better place in the order
					// counts.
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
				// FcFontMatch returns its nearest font even when no emoji font is installed, so
				// the match counts only if it really has U+1F600.
				if (number >= 0 && fFonts[number]->charset != NULL
					&& FcCharSetHasChar(fFonts[number]->charset, 0x1f600))
					chain->emoji = number;
				FcPatternDestroy(match);
			}
			FcPatternDestroy(emoji);
		}
	}
	// The primary is the first fallback FreeType can open. Those after it stay closed until a
	// character needs them.
	for (int32 number : chain->fallbacks) {
		if (Open(number) != NULL) {
			chain->primary = number;
			break;
		}
	}
	// One flag serves all face kinds, so the message is printed once per shaper.
	if (chain->primary < 0 && !fWarned) {
		fWarned = true;
		fprintf(stderr, "huemark-platform: no usable font found through fontconfig; text will not be drawn\n");
	}
	return *chain;
}

FreeTypeShaper::Font* FreeTypeShaper::Open(int32 number)
{
	// Accepts -1, so callers may pass chain.primary without checking it first.
	if (number < 0 || number >= (int32)fFonts.size())
		return NULL;
	Font* font = fFonts[number];
	if (!font->opened) {
		// Set before the attempt, so a broken or missing file is tried once and not for every
		// character.
		font->opened = true;
		FT_Face face;
		if (fLibrary != NULL
			&& FT_New_Face((FT_Library)fLibrary, font->path.c_str(), font->index, &face) == 0) {
			font->face = face;
			// HarfBuzz reads the file through its own blob, apart from the FreeType face. The font
			// keeps a reference to its face and the face to its blob, so the local references can
			// be dropped here.
			hb_blob_t* blob = hb_blob_create_from_file(font->path.c_str());
			hb_face_t* hbFace = hb_face_create(blob, font->index);
			font->shaper = hb_font_create(hbFace);
			hb_face_destroy(hbFace);
			hb_blob_destroy(blob);
		}
	}
	return font->face != NULL ? font : NULL;
}

// Picks the font for a character: the emoji font for pictographs, then the fallbacks in order,
// then the emoji font again, then primary. U+1F600 goes to the emoji font at once, while U+2764
// gets there only if no fallback has it.
int32 FreeTypeShaper::FontFor(Chain& chain, uint32 code)
{
	auto it = chain.byCode.find(code);
	if (it != chain.byCode.end())
		return it->second;
	int32 chosen = -1;
	auto has = [this](int32 number, uint32 c) {
		Font* font = fFonts[number];
		// The charset is asked before Open, so a font file is loaded only when it claims to have
		// the character.
		return font->charset != NULL && FcCharSetHasChar(font->charset, c)
			&& Open(number) != NULL;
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

void FreeTypeShaper::ShapeRun(int32 number, float size, const std::vector<uint32>& codes,
	const std::vector<int32>& offsets, int32 begin, int32 end, bool rtl, float* pen,
	std::vector<ShapedGlyph>* out)
{
	Font* font = Open(number);
	if (font == NULL || font->shaper == NULL)
		return;
	// HarfBuzz works in 1/64 pixel here: size 12.5 becomes a scale of 800, and an advance of 416
	// comes back as 6.5 pixels.
	int32 scale = (int32)std::lround(size * 64);
	hb_font_set_scale(font->shaper, scale, scale);
	hb_buffer_t* buffer = hb_buffer_create();
	// The byte offset goes in as the cluster value, so each glyph can be traced back to its place
	// in the UTF-8 text.
	for (int32 i = begin; i < end; i++)
		hb_buffer_add(buffer, codes[i], offsets[i]);
	hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
	hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	// Guessing fills in only what is unset: the script from the run's characters and the language
	// from the locale. The direction set above stays.
	hb_buffer_guess_segment_properties(buffer);
	hb_shape(font->shaper, buffer, NULL, 0);
	unsigned int count = 0;
	hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
	hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
	// HarfBuzz returns right-to-left runs already in visual order, so the pen moves rightwards in
	// both directions. Its y offsets grow upwards and ours downwards, hence the minus sign.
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

// Decodes the text, gives each character a level, a font and a script, cuts it into runs, puts
// those in visual order and shapes them with one shared pen. Empty text leaves a default
// ShapedText.
void FreeTypeShaper::Shape(font_face_kind kind, float size, const char* utf8, int32 length,
	ShapedText* out)
{
	std::vector<uint32> codes;
	std::vector<int32> offsets;
	for (const char* p = utf8; p < utf8 + length;) {
		// Taken before next_utf8 moves p, so it is the character's first byte.
		offsets.push_back((int32)(p - utf8));
		codes.push_back(next_utf8(&p, utf8 + length));
	}
	int32 count = (int32)codes.size();
	ShapedText& shaped = *out;
	shaped = ShapedText();
	Chain& chain = ChainFor(kind);
	if (chain.primary < 0) {
		// Without a font text still takes room, so layouts stay sane.
		float advance = std::round(size * 0.6f);
		// Font number -1 marks a glyph with nothing to draw. At size 10 each character advances 6,
		// so three characters are 18 wide.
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
		// With ON the first strongly directional character decides the paragraph's direction.
		FriBidiParType direction = FRIBIDI_PAR_ON;
		// The return value is the highest level plus one, so 0 means failure; the whole text is
		// then taken as left to right.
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
			// A mark must share the run of its base character, because HarfBuzz can only combine
			// them within one buffer and one font.
			if (i > 0 && continues_cluster(code)) {
				fonts[i] = fonts[i - 1];
				scripts[i] = scripts[i - 1];
				continue;
			}
			int32 font = FontFor(chain, code);
			// Spaces and punctuation stay in the run around them when its
			// font has them, so "日本 語" is one run.
			if (i > 0 && neutral_script(scripts[i]) && !emoji_presentation(code)
				&& fonts[i - 1] != chain.emoji && fFonts[fonts[i - 1]]->charset != NULL
				&& FcCharSetHasChar(fFonts[fonts[i - 1]]->charset, code))
				font = fonts[i - 1];
			fonts[i] = font;
			// A neutral takes the script before it: in "ab, cd" the comma and space become Latin
			// and the text stays one run. Neutrals at the very start keep their own script.
			if (neutral_script(scripts[i]) && i > 0)
				scripts[i] = scripts[i - 1];
		}
		struct Run {
			int32 begin, end;
			int32 level;
		};
		std::vector<Run> runs;
		for (int32 i = 0; i < count; i++) {
			// A change of font or level always starts a new run, since ShapeRun handles one of
			// each. Scripts split only when both are known, so leading punctuation joins the word
			// after it.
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
		// Runs A, B, C, D at levels 0, 1, 2, 1: level 2 reverses C alone, level 1 turns B C D into
		// D C B, and the result is A D C B. Only whole runs move; HarfBuzz orders the glyphs
		// inside each.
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
		// Runs are shaped in visual order because each starts where the pen was left by the one
		// before.
		for (const Run& run : runs)
			ShapeRun(fonts[run.begin], size, codes, offsets, run.begin, run.end,
				run.level % 2 == 1, &pen, &shaped.glyphs);
		shaped.width = pen;
	}

}

// Scales a colour bitmap down (or up) by area averaging, so a 109-pixel
// emoji strike becomes a smooth glyph of the text's size.
static void scale_color(const std::vector<uint32>& source, int32 width, int32 height, float scale,
	Glyph* glyph)
{
	// A 136 by 128 bitmap scaled by 16/109 becomes 20 by 19. A tiny scale still leaves one pixel.
	int32 outWidth = std::max(1, (int32)std::lround(width * scale));
	int32 outHeight = std::max(1, (int32)std::lround(height * scale));
	glyph->width = outWidth;
	glyph->height = outHeight;
	glyph->color.assign((size_t)outWidth * outHeight, 0);
	float step = 1 / scale;
	for (int32 y = 0; y < outHeight; y++) {
		// With a step of 6.8125, output row 0 averages source rows 0 to 5 and row 1 rows 6 to 12.
		// When enlarging, the step is below 1 and y0 + 1 makes sure one row is read.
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
			// An empty source still gets one output pixel; it stays transparent here instead of
			// dividing by zero.
			if (n == 0)
				continue;
			uint32 out = 0;
			// Each channel is averaged alone. That works because the colours are premultiplied:
			// transparent pixels add nothing to the sums.
			for (int32 c = 0; c < 4; c++)
				out |= (sum[c] / n) << (c * 8);
			glyph->color[(size_t)y * outWidth + x] = out;
		}
	}
}

bool FreeTypeShaper::Render(int32 number, float size, uint32 index, Glyph* out)
{
	Font* font = Open(number);
	if (font == NULL)
		return false;
	// Glyphs are rendered at whole pixel sizes, at least 1: 12.4 gives 12.
	uint32 pixels = (uint32)std::max(1L, std::lround(size));
	FT_Face ft = font->face;
	// The size is state of the shared FreeType face, so it is set again only when a different one
	// is asked for.
	if (font->pixels != pixels) {
		font->bitmapScale = 1;
		if (FT_IS_SCALABLE(ft)) {
			FT_Set_Pixel_Sizes(ft, 0, pixels);
		} else if (ft->num_fixed_sizes > 0) {
			// Bitmap fonts: the smallest strike at least as big, else the
			// biggest, scaled to the size afterwards.
			int32 best = 0;
			// With strikes of 32, 64 and 109, size 40 picks 64 and a bitmapScale of 0.625; size
			// 200 finds none big enough and picks 109.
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
	Glyph& glyph = *out;
	glyph = Glyph();
	FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
	// Without this flag FreeType would not deliver colour bitmaps as BGRA, the format handled
	// below.
	if (FT_HAS_COLOR(ft))
		flags |= FT_LOAD_COLOR;
	// On failure the caller's glyph has already been reset to an empty one.
	if (FT_Load_Glyph(ft, index, flags) != 0)
		return false;
	FT_GlyphSlot slot = ft->glyph;
	float scale = font->bitmapScale;
	// The slot's advance is in 1/64 pixel. Scalable fonts have a scale of 1, so advance and
	// bearings change only for bitmap strikes.
	glyph.advance = slot->advance.x / 64.0f * scale;
	glyph.left = (int32)std::lround(slot->bitmap_left * scale);
	glyph.top = (int32)std::lround(slot->bitmap_top * scale);
	const FT_Bitmap& bitmap = slot->bitmap;
	int32 width = (int32)bitmap.width, height = (int32)bitmap.rows;
	if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
		// Premultiplied B, G, R, A bytes; kept as 0xAARRGGBB.
		std::vector<uint32> color((size_t)width * height);
		for (int32 row = 0; row < height; row++) {
			// Rows are pitch bytes apart, which may be more than the pixels need, so each row's
			// start is computed from pitch.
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
		// Mono rows hold eight pixels a byte, leftmost in the highest bit: column 10 is byte 1,
		// mask 0x20. Each bit becomes full or no coverage.
		for (int32 row = 0; row < height; row++)
			for (int32 col = 0; col < width; col++)
				glyph.coverage[(size_t)row * width + col]
					= (bitmap.buffer[row * bitmap.pitch + col / 8] & (0x80 >> (col & 7))) ? 255 : 0;
	}
	// A glyph without pixels, such as a space, also succeeds: its advance is what layout needs.
	return true;
}

bool FreeTypeShaper::Height(font_face_kind kind, float size, font_height* height)
{
	Chain& chain = ChainFor(kind);
	Font* font = Open(chain.primary);
	if (font == NULL)
		return false;
	uint32 pixels = (uint32)std::max(1L, std::lround(size));
	// Render skips setting the size when pixels matches, so changing the face here has to update
	// pixels and bitmapScale with it.
	if (font->pixels != pixels && FT_IS_SCALABLE(font->face)) {
		FT_Set_Pixel_Sizes(font->face, 0, pixels);
		font->pixels = pixels;
		font->bitmapScale = 1;
	}
	const FT_Size_Metrics& m = font->face->size->metrics;
	height->ascent = m.ascender / 64.0f;
	// FreeType's descender is negative below the baseline; ours is positive.
	height->descent = -m.descender / 64.0f;
	// Leading is what the line height leaves over: height 18 with ascent 14 and descent 3 gives 1.
	// Fonts whose height is less than their sum get 0.
	height->leading = std::max(0.0f, m.height / 64.0f - height->ascent - height->descent);
	return true;
}

std::string FreeTypeShaper::FacePath(font_face_kind kind)
{
	Chain& chain = ChainFor(kind);
	return chain.primary >= 0 ? fFonts[chain.primary]->path : std::string();
}

std::string FreeTypeShaper::FontPathFor(font_face_kind kind, uint32 code)
{
	Chain& chain = ChainFor(kind);
	int32 number = FontFor(chain, code);
	if (number < 0)
		return std::string();
	Font* font = fFonts[number];
	// FontFor answers with the primary font even when that lacks the character; this check turns
	// such an answer into an empty path.
	if (font->charset == NULL || !FcCharSetHasChar(font->charset, code))
		return std::string();
	return font->path;
}


FontFile FreeTypeShaper::FileOf(int32 number)
{
	if (number < 0 || number >= (int32)fFonts.size())
		return FontFile();
	return FontFile{fFonts[number]->path, fFonts[number]->index};
}

int32 FreeTypeShaper::FontByFile(const FontFile& file)
{
	int32 number = -1;
	for (size_t i = 0; i < fFonts.size() && number < 0; i++)
		if (fFonts[i]->path == file.path && fFonts[i]->index == file.index)
			number = (int32)i;
	if (number < 0) {
		// A file no chain has listed gets a number of its own. If it cannot be opened the entry
		// stays, so asking again returns -1 without another attempt.
		Font* entry = new Font();
		entry->path = file.path;
		entry->index = file.index;
		fFonts.push_back(entry);
		number = (int32)fFonts.size() - 1;
	}
	return Open(number) != NULL ? number : -1;
}

namespace {

void add_list(FcStrList* list, std::vector<std::string>* out, bool withFolders)
{
	if (list == NULL)
		return;
	// With withFolders, "/etc/fonts/fonts.conf" also adds "/etc/fonts", so that files added beside
	// it can be noticed.
	for (FcChar8* item; (item = FcStrListNext(list)) != NULL;) {
		std::string path = (const char*)item;
		out->push_back(path);
		size_t slash = path.rfind('/');
		if (withFolders && slash != std::string::npos && slash > 0)
			out->push_back(path.substr(0, slash));
	}
	FcStrListDone(list);
}

// The file a symbol of a loaded library comes from.
void add_library_of(const void* symbol, std::vector<std::string>* out)
{
	Dl_info info;
	// Only an absolute name is kept; a relative one would depend on the current folder.
	if (dladdr(symbol, &info) != 0 && info.dli_fname != NULL && info.dli_fname[0] == '/')
		out->push_back(info.dli_fname);
}

}  // namespace

// Collects the paths that text results depend on: fontconfig's files and folders, the fonts opened
// so far and the libraries doing the work. The list grows as more fonts are opened, so it reflects
// the moment of the call.
std::vector<std::string> FreeTypeShaper::Dependencies()
{
	std::vector<std::string> out;
	FcConfig* config = FcConfigGetCurrent();
	add_list(FcConfigGetConfigFiles(config), &out, true);
	add_list(FcConfigGetConfigDirs(config), &out, false);
	add_list(FcConfigGetFontDirs(config), &out, false);
	// The user's own places, which fontconfig reads only when present, so a
	// file or folder made there later is noticed too.
	auto env = [](const char* name, const char* fallback) {
		const char* value = getenv(name);
		// A relative value counts as unset, and the fallback below HOME is used in its place.
		if (value != NULL && value[0] == '/')
			return std::string(value);
		const char* home = getenv("HOME");
		return home != NULL && fallback != NULL ? std::string(home) + fallback : std::string();
	};
	std::string config_home = env("XDG_CONFIG_HOME", "/.config");
	std::string data_home = env("XDG_DATA_HOME", "/.local/share");
	std::string home = env("HOME", NULL);
	for (const std::string& path :
		{config_home + "/fontconfig", config_home + "/fontconfig/fonts.conf",
			config_home + "/fontconfig/conf.d", data_home + "/fonts", home + "/.fonts",
			home + "/.fonts.conf", home + "/.fonts.conf.d"})
		if (path[0] == '/')
			out.push_back(path);
	for (Font* font : fFonts)
		if (font->opened)
			out.push_back(font->path);
	add_library_of((const void*)&FT_Init_FreeType, &out);
	add_library_of((const void*)&hb_shape, &out);
	add_library_of((const void*)&FcInit, &out);
	add_library_of((const void*)&fribidi_get_bidi_types, &out);
	// The address of a function in this file makes the list include the module itself.
	add_library_of((const void*)&prepared_pattern, &out);
	// unique drops only neighbouring duplicates, so the list has to be sorted first.
	std::sort(out.begin(), out.end());
	out.erase(std::unique(out.begin(), out.end()), out.end());
	return out;
}

}  // namespace platform

// C linkage keeps the name unmangled, so it can be looked up with dlsym. A caller built for
// another interface version gets NULL instead of an object whose virtual methods may not match.
extern "C" __attribute__((visibility("default"))) platform::FontShaper* huemark_create_font_shaper(
	int version)
{
	if (version != kFontShaperVersion)
		return NULL;
	return new platform::FreeTypeShaper();
}
