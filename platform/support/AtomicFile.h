// Replacing a small file's whole content so that nothing the user had is
// ever lost: the settings files of both programs are saved through here.
//
// The rule, in the order it is applied:
// - Missing folders of the file's path are made (0700, as for XDG folders),
//   so the first save on a fresh account works.
// - A symbolic link (a dotfile kept elsewhere) is followed to the file it
//   names, and that file is replaced, in its own folder; the link stays.
// - A file that exists but cannot be read (no permission, a folder in its
//   place) is never written over: the call fails with the reason and
//   result->unreadable is set.
// - An existing file keeps its mode; a new file is made 0600.
// - When `isIntact` says the old content is damaged, that content is kept
//   beside the new file as "<name>.damaged" (replacing an older one) before
//   the new content goes in; result->keptDamaged names it.
// - The new content goes to "<name>.new-<pid>" in the same folder, is synced,
//   then renamed over the old file, and the folder is synced: a crash or a
//   full disk at any step leaves either the old or the new content.
//
// Threads: any thread; two processes saving the same file at once each
// install a whole content (one per-process temporary name each), the last
// rename wins.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <SupportDefs.h>

namespace platform {

struct AtomicReplaceResult {
	std::string target;       // the file that was (or would have been) replaced
	std::string keptDamaged;  // where damaged old content was kept, or empty
	bool unreadable = false;  // the file exists but could not be read
};

// Decides whether an existing, non-empty file's content is intact; nullptr
// takes every content as intact.
using ContentCheck = bool (*)(const std::vector<char>& content);

status_t replace_file_atomically(const std::string& path, const void* data, size_t size,
	ContentCheck isIntact, AtomicReplaceResult* result);

// The line a program prints about a replacement that kept damaged content
// or refused an unreadable file; empty when there is nothing to say.
std::string atomic_replace_note(const AtomicReplaceResult& result, status_t status);

// The file a path finally names once every symbolic link on its last
// component is followed (relative links from their own folder); the path
// itself when it is no link. B_LINK_LIMIT for a loop.
status_t resolve_final_link(const std::string& path, std::string* target);

}  // namespace platform
