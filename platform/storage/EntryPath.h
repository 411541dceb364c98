// Internal: turning the paths and refs callers hand the storage kit into the
// absolute paths its classes keep, in one place.
#pragma once

#include <string>

#include <sys/stat.h>

#include <EntryRef.h>

#include "RefFolderCheck.h"

namespace platform {

// The folder part of an absolute path as text: "/a/b" for "/a/b/c", "/"
// for "/a"; empty when there is no '/'.
std::string parent_path(const std::string& path);
// What follows the last '/'.
std::string leaf_name(const std::string& path);
// `leaf` inside the absolute folder `directory`.
std::string join_path(const std::string& directory, const std::string& leaf);

// "/a/./b//c/../d/" becomes "/a/b/d" as text; the result is absolute when
// `path` is (a relative path is first put after the current directory).
std::string clean_path(const std::string& path);

// The absolute path of the entry `path` names. Without `traverse` the parent
// is canonical and the leaf kept, so a final link stays the link; with it
// the whole path is resolved and must exist. A missing parent gives
// B_ENTRY_NOT_FOUND (or what the failing lookup maps to).
status_t entry_path(const char* path, bool traverse, std::string* result);
// The same, giving also the result's lstat() in `leafStat`; then the entry
// must exist, with or without traversal.
status_t entry_path(const char* path, bool traverse, std::string* result,
	struct stat* leafStat);

// The path a ref names, after checking that its directory path still leads
// to a directory with the ref's device and inode and that its name is one
// leaf. A stale or malformed ref gives B_ENTRY_NOT_FOUND / B_BAD_VALUE.
status_t ref_path(const entry_ref* ref, std::string* result);

// What entry_path(ref_path(ref), traverse, ...) gives, without walking the
// ref's directory twice. `leafStat` may be NULL.
status_t ref_entry_path(const entry_ref* ref, bool traverse, std::string* result,
	struct stat* leafStat);

// The same for a ref among many of a run: when `folder` (may be NULL)
// checked this ref's folder last, only the leaf is looked up in it; when
// that fails, or for another folder, the ref is checked in full and its
// folder remembered.
status_t ref_entry_path(const entry_ref* ref, bool traverse, std::string* result,
	struct stat* leafStat, BRefFolderCheck* folder);

// The ref of the entry at an absolute path as entry_path() gives it.
status_t ref_for_entry_path(const std::string& path, entry_ref* ref);

}  // namespace platform
