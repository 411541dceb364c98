#include "Entry.h"
#include "IndexHooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Directory.h>
#include <Path.h>
#include <StorageDefs.h>

#include "EntryPath.h"

BEntry::BEntry()
	: fStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse)
	: fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
	: fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse)
	: fStatus(B_NO_INIT)
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const BEntry& other)
	: BStatable(), fPath(other.fPath), fStatus(other.fStatus)
{
}

BEntry& BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

BEntry::~BEntry() = default;

status_t BEntry::SetToAbsolute(const std::string& path, bool traverse)
{
	Unset();
	std::string resolved;
	status_t status = platform::entry_path(path.c_str(), traverse, &resolved);
	if (status != B_OK)
		return fStatus = status;
	fPath = std::move(resolved);
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	if (path == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetToAbsolute(path, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	std::string path;
	status_t status = platform::ref_entry_path(ref, traverse, &path, nullptr);
	if (status != B_OK)
		return fStatus = status;
	fPath = std::move(path);
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	if (path[0] == '/')
		return SetToAbsolute(path, traverse);
	return SetToAbsolute(std::string(dir->Path()) + "/" + path, traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BEntry::StatablePath(const char** path) const
{
	if (fStatus != B_OK)
		return fStatus;
	*path = fPath.c_str();
	return B_OK;
}

bool BEntry::Exists() const
{
	struct stat st;
	return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (ref == nullptr)
		return B_BAD_VALUE;
	return platform::ref_for_entry_path(fPath, ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr)
		return B_BAD_VALUE;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (buffer == nullptr)
		return B_BAD_VALUE;
	std::string leaf = fPath == "/" ? "/" : fPath.substr(fPath.rfind('/') + 1);
	if (leaf.size() >= static_cast<size_t>(B_FILE_NAME_LENGTH))
		return B_NAME_TOO_LONG;
	memcpy(buffer, leaf.c_str(), leaf.size() + 1);
	return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(platform::parent_path(fPath).c_str(), false);
}

status_t BEntry::GetParent(BDirectory* parent) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(platform::parent_path(fPath).c_str());
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	struct stat st;
	if (lstat(fPath.c_str(), &st) != 0)
		return status_from_errno(errno);
	int result = S_ISDIR(st.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	if (result != 0)
		return status_from_errno(errno);
	// A node with another link keeps its attributes there. The entry is
	// gone either way, so a failing index update is not the removal's.
	if (S_ISDIR(st.st_mode) || st.st_nlink <= 1)
		platform::index_note_entry_removed(platform::NodeLocation{fPath.c_str(), &st});
	return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string target = path;
	if (target[0] != '/') {
		size_t slash = fPath.rfind('/');
		target = (slash == 0 ? std::string() : fPath.substr(0, slash)) + "/" + target;
	}
	std::string resolved;
	status_t status = platform::entry_path(target.c_str(), false, &resolved);
	if (status != B_OK)
		return status;
	if (!clobber) {
		// renameat2's RENAME_NOREPLACE makes the check and the rename one
		// step, so a file appearing in between is never overwritten.
		if (renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, resolved.c_str(), RENAME_NOREPLACE)
			!= 0)
			return status_from_errno(errno);
	} else if (rename(fPath.c_str(), resolved.c_str()) != 0) {
		return status_from_errno(errno);
	}
	// The indexes know entries by path; tell them where this one went. The
	// rename itself succeeded, so a failing index update is not its failure.
	struct stat moved;
	if (lstat(resolved.c_str(), &moved) == 0)
		platform::index_note_entry_moved(fPath.c_str(), platform::NodeLocation{resolved.c_str(), &moved});
	fPath = resolved;
	return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return fPath == other.fPath;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string resolved;
	status_t status = platform::entry_path(path, false, &resolved);
	if (status != B_OK)
		return status;
	return platform::ref_for_entry_path(resolved, ref);
}
