// A whole file read into a string, and a text split into its lines: the
// small files the kits and programs read (settings lines, the MIME globs,
// action files), without the C++ streams, whose locale machinery is most of
// what a program would otherwise carry of the C++ library.
//
// Threads: plain functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include <SupportDefs.h>

namespace platform {

// Reads all of `path` into `contents` (replacing it). B_OK, or the status
// of the open or read that failed (B_ENTRY_NOT_FOUND for a missing file);
// `contents` is left empty on failure. `opened`, when given, says whether
// the open succeeded (a folder opens, then fails to read).
status_t read_file_contents(const char* path, std::string* contents, bool* opened = nullptr);

// Calls `line` with each line of `text` without its '\n' (a last line
// without one counts; a text ending in '\n' has no empty line after it),
// as std::getline would give them.
template<typename Each>
void for_each_line(std::string_view text, Each line)
{
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		line(text.substr(start, end - start));
		start = end + 1;
	}
}

}  // namespace platform
