#include "Directory.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <Entry.h>
#include <File.h>

#include "EntryPath.h"
#include <XdgDirectories.h>

BDirectory::BDirectory()
	: fDir(nullptr)
{
}

BDirectory::BDirectory(const char* path)
	: fDir(nullptr)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref)
	: fDir(nullptr)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
	: fDir(nullptr)
{
	SetTo(entry);
}

BDirectory::BDirectory(const BDirectory* dir, const char* path)
	: fDir(nullptr)
{
	SetTo(dir, path);
}

BDirectory::BDirectory(const BDirectory& other)
	: BNode(other), fDir(nullptr)
{
}

BDirectory& BDirectory::operator=(const BDirectory& other)
{
	if (this != &other) {
		Unset();
		BNode::operator=(other);
	}
	return *this;
}

BDirectory::~BDirectory()
{
	if (fDir != nullptr)
		closedir(fDir);
}

namespace {

// A directory is always taken through links: BDirectory has no use for the
// link itself.
status_t check_directory(BNode* node)
{
	if (node->InitCheck() != B_OK)
		return node->InitCheck();
	struct stat st;
	status_t status = node->GetStat(&st);
	if (status != B_OK)
		return status;
	return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}

}  // namespace

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	BNode::SetTo(path);
	status_t status = check_directory(this);
	if (status != B_OK)
		SetInitStatus(status);
	return status;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	Unset();
	BNode::SetTo(ref);
	status_t status = check_directory(this);
	if (status != B_OK)
		SetInitStatus(status);
	return status;
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr || entry->InitCheck() != B_OK)
		return BNode::SetTo(entry);
	BNode::SetTo(entry->Path());
	status_t status = check_directory(this);
	if (status != B_OK)
		SetInitStatus(status);
	return status;
}

status_t BDirectory::SetTo(const BDirectory* dir, const char* path)
{
	Unset();
	BNode::SetTo(dir, path);
	status_t status = check_directory(this);
	if (status != B_OK)
		SetInitStatus(status);
	return status;
}

void BDirectory::Unset()
{
	if (fDir != nullptr) {
		closedir(fDir);
		fDir = nullptr;
	}
	BNode::Unset();
}

std::string BDirectory::Resolve(const char* path) const
{
	if (path[0] == '/')
		return path;
	return std::string(Path()) + "/" + path;
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (entry == nullptr)
		return B_BAD_VALUE;
	return entry->SetTo(Path());
}

bool BDirectory::Contains(const char* path) const
{
	if (InitCheck() != B_OK || path == nullptr)
		return false;
	struct stat st;
	return lstat(Resolve(path).c_str(), &st) == 0;
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (path == nullptr || entry == nullptr)
		return B_BAD_VALUE;
	status_t status = entry->SetTo(Resolve(path).c_str(), traverse);
	if (status == B_OK && !entry->Exists()) {
		entry->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	return status;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fDir == nullptr) {
		fDir = opendir(Path());
		if (fDir == nullptr)
			return status_from_errno(errno);
	}
	struct stat st;
	status_t status = GetStat(&st);
	if (status != B_OK)
		return status;
	for (;;) {
		errno = 0;
		struct dirent* item = readdir(fDir);
		if (item == nullptr)
			return errno != 0 ? status_from_errno(errno) : B_ENTRY_NOT_FOUND;
		if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
			continue;
		entry_ref made(device_id_from_linux(st.st_dev), static_cast<int64>(st.st_ino),
			item->d_name);
		status = made.set_directory_path(Path());
		if (status != B_OK)
			return status;
		*ref = made;
		return B_OK;
	}
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = GetNextRef(&ref);
	if (status != B_OK)
		return status;
	return entry->SetTo(&ref, traverse);
}

status_t BDirectory::Rewind()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (fDir != nullptr)
		rewinddir(fDir);
	return B_OK;
}

int32 BDirectory::CountEntries()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	DIR* dir = opendir(Path());
	if (dir == nullptr)
		return status_from_errno(errno);
	int32 count = 0;
	while (struct dirent* item = readdir(dir)) {
		if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
			count++;
	}
	closedir(dir);
	return count;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string target = Resolve(path);
	if (mkdir(target.c_str(), 0755) != 0) {
		status_t status = status_from_errno(errno);
		if (status == B_FILE_EXISTS && dir != nullptr)
			dir->SetTo(target.c_str());
		return status;
	}
	if (dir != nullptr)
		return dir->SetTo(target.c_str());
	return B_OK;
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	BFile scratch;
	BFile* target = file != nullptr ? file : &scratch;
	uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE;
	if (failIfExists)
		mode |= B_FAIL_IF_EXISTS;
	return target->SetTo(Resolve(path).c_str(), mode);
}

status_t create_directory(const char* path, mode_t mode)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	return platform::create_directory_chain(platform::clean_path(path), mode);
}
