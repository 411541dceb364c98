#include "Path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <Directory.h>
#include <Entry.h>

#include "EntryPath.h"

namespace {

// True when a path would change under textual cleaning: relative, or with
// ".", ".." or empty components, or a trailing slash.
bool needs_cleaning(const char* path)
{
	if (path[0] != '/')
		return true;
	for (const char* p = path; *p; p++) {
		if (p[0] != '/')
			continue;
		const char* next = p + 1;
		if (*next == '/' || *next == '\0')
			return p != path || *next == '/';
		if (next[0] == '.' && (next[1] == '/' || next[1] == '\0'))
			return true;
		if (next[0] == '.' && next[1] == '.' && (next[2] == '/' || next[2] == '\0'))
			return true;
	}
	return false;
}

}  // namespace

BPath::BPath()
	: fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize)
	: fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
	: fStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BEntry* entry)
	: fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const entry_ref* ref)
	: fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BPath& other) = default;
BPath& BPath::operator=(const BPath& other) = default;

BPath& BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}

BPath::~BPath() = default;

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	std::string joined = path;
	if (leaf != nullptr && leaf[0] != '\0') {
		if (joined.back() != '/')
			joined += '/';
		joined += leaf;
	}
	if (normalize) {
		// Links in the directory part are resolved; the leaf is kept, so a
		// path to a link still names the link.
		std::string resolved;
		status_t status = platform::entry_path(platform::clean_path(joined).c_str(), false,
			&resolved);
		if (status != B_OK)
			return fStatus = status;
		fPath = std::move(resolved);
	} else if (needs_cleaning(joined.c_str())) {
		fPath = platform::clean_path(joined);
	} else {
		fPath = std::move(joined);
	}
	return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	if (dir == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(dir->Path(), leaf, normalize);
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(entry->Path());
}

status_t BPath::SetTo(const entry_ref* ref)
{
	Unset();
	std::string path;
	status_t status = platform::ref_path(ref, &path);
	if (status != B_OK)
		return fStatus = status;
	fPath = std::move(path);
	return fStatus = B_OK;
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(platform::parent_path(fPath).c_str());
}

bool BPath::operator==(const BPath& other) const
{
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
	if (fStatus != B_OK || path == nullptr)
		return fStatus != B_OK && path == nullptr;
	return fPath == path;
}
