// The start-up text cache: what the font module answered for the texts a
// program drew (their shaped glyphs, the glyphs' bitmaps, the faces'
// heights), kept in one file per program under $XDG_CACHE_HOME/huemark/text
// so the next start draws the same texts without loading the module,
// fontconfig's configuration or any font file.
//
// The file also names every file and folder the answers depend on (the
// shaper's Dependencies: fontconfig's configuration, the font folders and
// files, the libraries) with their inode, size and modification time, and
// the environment fontconfig reads. Reading it stats each of them: if
// anything changed, or the file is damaged, it holds nothing and the
// module answers again.
//
// Threads: plain functions on values; the FontEngine calls them with its
// lock held.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <SupportDefs.h>

#include "FontShaper.h"

namespace platform {

struct TextCacheContents {
	std::vector<FontFile> files;  // the fonts' numbers in the entries below
	std::vector<std::pair<std::string, ShapedText>> texts;  // by the FontEngine's key
	std::vector<std::pair<uint64, Glyph>> glyphs;
	std::vector<std::pair<uint64, font_height>> heights;
};

// This program's cache file, empty when there is no place for it.
std::string text_cache_path();

// Reads and checks `path`; false (and `out` empty) when it is missing,
// damaged, of another format or stale.
bool read_text_cache(const std::string& path, TextCacheContents* out);

// The file's bytes for `contents`, stamped with the present state of
// `dependencies`, and the check read_text_cache makes (exposed for tests and
// the fuzzer).
std::string encode_text_cache(const TextCacheContents& contents,
	const std::vector<std::string>& dependencies);
bool decode_text_cache(const std::string& bytes, TextCacheContents* out);

// Writes `contents` atomically (a new file renamed over the old one).
status_t write_text_cache(const std::string& path, const TextCacheContents& contents,
	const std::vector<std::string>& dependencies);

}  // namespace platform
