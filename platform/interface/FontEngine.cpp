// BFont's and the renderer's text: answers kept by font, size and glyph,
// taken from the start-up text cache when it holds them, from the font
// module otherwise.
#include "FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <Utf8.h>

#include "FontShaperLoader.h"
#include "TextCache.h"

namespace platform {

namespace {

// Shaped texts kept in memory and saved at most.
const size_t kShapedCacheSize = 512;

std::string shape_key(font_face_kind kind, float size, const char* utf8, int32 length)
{
	std::string key;
	key.reserve(length + sizeof(kind) + sizeof(size));
	key.append((const char*)&kind, sizeof(kind));
	key.append((const char*)&size, sizeof(size));
	key.append(utf8, length);
	return key;
}

float size_of_key(const std::string& key)
{
	float size = 0;
	if (key.size() >= sizeof(font_face_kind) + sizeof(float))
		memcpy(&size, key.data() + sizeof(font_face_kind), sizeof(size));
	return size;
}

// Glyphs are kept by font, whole pixel size and index.
uint64 glyph_key(int32 font, float size, uint32 index)
{
	uint32 pixels = (uint32)std::max(1L, std::lround(size));
	return ((uint64)(uint32)font << 48) | ((uint64)(pixels & 0xffff) << 32) | index;
}

uint64 height_key(font_face_kind kind, float size)
{
	uint32 bits;
	memcpy(&bits, &size, sizeof(bits));
	return ((uint64)(uint32)kind << 32) | bits;
}

}  // namespace

void FontEngine::LoadConfigurationAhead()
{
	FontEngine& engine = Instance();
	std::lock_guard<std::mutex> lock(engine.fLock);
	engine.LoadCacheLocked();
	if (!engine.fCacheValid)
		FontShaperLoader::Start();
}

FontEngine& FontEngine::Instance()
{
	// Never destroyed: windows may still measure text while static objects
	// of other files go away at exit.
	static FontEngine* engine = new FontEngine();
	return *engine;
}

FontEngine::FontEngine()
{
}

void FontEngine::LoadCacheLocked()
{
	if (fCacheRead)
		return;
	fCacheRead = true;
	std::string path = text_cache_path();
	TextCacheContents contents;
	if (path.empty() || !read_text_cache(path, &contents))
		return;
	fCacheValid = true;
	fFiles = std::move(contents.files);
	for (auto& [key, text] : contents.texts) {
		if (fShapedOrder.size() >= kShapedCacheSize)
			break;
		if (fShaped.count(key) != 0)
			continue;
		fShapedOrder.push_back(Shaped{key, std::move(text), false});
		fShaped[key] = std::prev(fShapedOrder.end());
	}
	for (auto& [key, glyph] : contents.glyphs)
		fGlyphs[key] = std::move(glyph);
	for (const auto& [key, height] : contents.heights)
		fHeights[key] = height;
}

FontShaper* FontEngine::ShaperLocked()
{
	if (!fShaperTried) {
		fShaperTried = true;
		fShaper = FontShaperLoader::Get();  // NULL: the loader said why
	}
	return fShaper;
}

bool FontEngine::ShaperLoaded()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fShaper != NULL;
}

int32 FontEngine::NumberLocked(const FontFile& file)
{
	for (size_t i = 0; i < fFiles.size(); i++)
		if (fFiles[i] == file)
			return (int32)i;
	fFiles.push_back(file);
	return (int32)fFiles.size() - 1;
}

void FontEngine::KeepShapedLocked(const std::string& key, ShapedText&& shaped, bool used)
{
	if (fShapedOrder.size() >= kShapedCacheSize) {
		fShaped.erase(fShapedOrder.back().key);
		fShapedOrder.pop_back();
	}
	fShapedOrder.push_front(Shaped{key, std::move(shaped), used});
	fShaped[key] = fShapedOrder.begin();
}

const ShapedText& FontEngine::ShapeLocked(font_face_kind kind, float size, const char* utf8,
	int32 length)
{
	LoadCacheLocked();
	std::string key = shape_key(kind, size, utf8, length);
	auto hit = fShaped.find(key);
	if (hit != fShaped.end()) {
		fShapedOrder.splice(fShapedOrder.begin(), fShapedOrder, hit->second);
		hit->second->used = true;
		return hit->second->text;
	}

	ShapedText shaped;
	FontShaper* shaper = ShaperLocked();
	if (shaper != NULL) {
		shaper->Shape(kind, size, utf8, length, &shaped);
		// The module's font numbers become ours, which the cache keeps.
		for (ShapedGlyph& glyph : shaped.glyphs) {
			if (glyph.font < 0)
				continue;
			auto known = fFromShaper.find(glyph.font);
			if (known == fFromShaper.end()) {
				int32 ours = NumberLocked(shaper->FileOf(glyph.font));
				known = fFromShaper.emplace(glyph.font, ours).first;
				fToShaper[ours] = glyph.font;
			}
			glyph.font = known->second;
		}
		fChanged = true;
	} else {
		// Without a font text still takes room, so layouts stay sane.
		float advance = std::round(size * 0.6f);
		int32 count = 0;
		for (const char* p = utf8; p < utf8 + length; count++) {
			int32 offset = (int32)(p - utf8);
			next_utf8(&p, utf8 + length);
			shaped.glyphs.push_back(ShapedGlyph{-1, 0, advance * count, 0, advance, offset});
		}
		shaped.width = advance * count;
	}
	KeepShapedLocked(key, std::move(shaped), true);
	return fShapedOrder.front().text;
}

const Glyph* FontEngine::GlyphLocked(int32 font, float size, uint32 index)
{
	if (font < 0 || font >= (int32)fFiles.size())
		return NULL;
	uint64 key = glyph_key(font, size, index);
	auto it = fGlyphs.find(key);
	if (it != fGlyphs.end())
		return &it->second;
	FontShaper* shaper = ShaperLocked();
	if (shaper == NULL)
		return NULL;
	auto mapped = fToShaper.find(font);
	if (mapped == fToShaper.end()) {
		// A font of text shaped in an earlier run.
		int32 theirs = shaper->FontByFile(fFiles[font]);
		mapped = fToShaper.emplace(font, theirs).first;
		if (theirs >= 0)
			fFromShaper[theirs] = font;
	}
	if (mapped->second < 0)
		return NULL;
	Glyph glyph;
	shaper->Render(mapped->second, size, index, &glyph);  // an empty glyph draws nothing
	fChanged = true;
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
	LoadCacheLocked();
	uint64 key = height_key(kind, size);
	auto it = fHeights.find(key);
	if (it != fHeights.end()) {
		*height = it->second;
		return;
	}
	FontShaper* shaper = ShaperLocked();
	if (shaper != NULL && shaper->Height(kind, size, height)) {
		fHeights[key] = *height;
		fChanged = true;
		return;
	}
	height->ascent = std::ceil(size * 0.8f);
	height->descent = std::ceil(size * 0.2f);
	height->leading = 0;
}

std::string FontEngine::FacePath(font_face_kind kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	FontShaper* shaper = ShaperLocked();
	return shaper != NULL ? shaper->FacePath(kind) : std::string();
}

std::string FontEngine::FontPathFor(font_face_kind kind, uint32 code)
{
	std::lock_guard<std::mutex> lock(fLock);
	FontShaper* shaper = ShaperLocked();
	return shaper != NULL ? shaper->FontPathFor(kind, code) : std::string();
}

void FontEngine::FillContentsLocked(TextCacheContents* contents)
{
	// This run's texts first, then those of earlier runs it did not use;
	// fonts renumbered to the ones the saved texts use.
	std::unordered_map<int32, int32> renumbered;
	auto number = [&](int32 ours) {
		auto it = renumbered.find(ours);
		if (it != renumbered.end())
			return it->second;
		int32 saved = (int32)contents->files.size();
		contents->files.push_back(fFiles[ours]);
		renumbered[ours] = saved;
		return saved;
	};
	for (bool used : {true, false}) {
		for (const Shaped& entry : fShapedOrder) {
			if (entry.used != used)
				continue;
			bool drawable = true;
			for (const ShapedGlyph& glyph : entry.text.glyphs)
				drawable = drawable && glyph.font >= 0 && glyph.font < (int32)fFiles.size();
			if (!drawable)
				continue;
			ShapedText text = entry.text;
			float size = size_of_key(entry.key);
			for (ShapedGlyph& glyph : text.glyphs) {
				uint64 key = glyph_key(glyph.font, size, glyph.index);
				glyph.font = number(glyph.font);
				auto rendered = fGlyphs.find(key);
				if (rendered != fGlyphs.end())
					contents->glyphs.emplace_back(glyph_key(glyph.font, size, glyph.index),
						rendered->second);
			}
			contents->texts.emplace_back(entry.key, std::move(text));
		}
	}
	// A glyph drawn in several texts is saved once.
	std::unordered_map<uint64, size_t> seen;
	std::vector<std::pair<uint64, Glyph>> glyphs;
	for (auto& entry : contents->glyphs)
		if (seen.emplace(entry.first, glyphs.size()).second)
			glyphs.push_back(std::move(entry));
	contents->glyphs = std::move(glyphs);
	for (const auto& [key, height] : fHeights)
		contents->heights.emplace_back(key, height);
}

void FontEngine::SaveIfChanged()
{
	std::lock_guard<std::mutex> saving(fSaveLock);
	if (!fChanged.exchange(false))
		return;
	TextCacheContents contents;
	std::vector<std::string> dependencies;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fShaper == NULL)
			return;
		FillContentsLocked(&contents);
		dependencies = fShaper->Dependencies();
	}
	std::string path = text_cache_path();
	if (!path.empty())
		write_text_cache(path, contents, dependencies);  // a cache: a failed write costs the next start only
}

}  // namespace platform
