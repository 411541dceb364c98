// Whole-content replacement of a small file; see AtomicFile.h for the rule.
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <Errors.h>
#include <FileDescriptor.h>
#include <XdgDirectories.h>

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit for a path walk
constexpr mode_t kNewFileMode = 0600;

std::string folder_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

status_t write_all(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		data += written;
		size -= (size_t)written;
	}
	return B_OK;
}

status_t read_whole(int fd, std::vector<char>* content)
{
	char buffer[8192];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (got == 0)
			return B_OK;
		content->insert(content->end(), buffer, buffer + got);
	}
}

// Writes a temporary file beside `target` and renames it over `target`.
status_t install(const std::string& target, const char* data, size_t size, mode_t mode)
{
	std::string temporary = target + ".new-" + std::to_string(getpid());
	FileDescriptor fd(open(temporary.c_str(),
		O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kNewFileMode));
	if (!fd)
		return status_from_errno(errno);
	// The umask must not change a kept mode.
	status_t status = fchmod(fd.Get(), mode) == 0 ? B_OK : status_from_errno(errno);
	if (status == B_OK)
		status = write_all(fd.Get(), data, size);
	if (status == B_OK && fsync(fd.Get()) != 0)
		status = status_from_errno(errno);
	if (status == B_OK && close(fd.Release()) != 0)
		status = status_from_errno(errno);
	if (status == B_OK && rename(temporary.c_str(), target.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		unlink(temporary.c_str());
		return status;
	}
	// The rename itself reaches the disk with the folder.
	FileDescriptor folder(open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (folder)
		fsync(folder.Get());
	return B_OK;
}

}  // namespace

std::string atomic_replace_note(const AtomicReplaceResult& result, status_t status)
{
	if (result.unreadable) {
		return "\"" + result.target + "\" could not be read (" + status_text(status)
			+ "); it was left as it is and nothing was saved";
	}
	if (!result.keptDamaged.empty()) {
		return "\"" + result.target + "\" was damaged; its old content is kept in \""
			+ result.keptDamaged + "\"";
	}
	return "";
}

status_t resolve_final_link(const std::string& path, std::string* target)
{
	std::string current = path;
	for (int hops = 0; hops <= kMaxLinks; hops++) {
		struct stat st;
		if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
			// Not there (yet), or no link: this is the file.
			*target = current;
			return B_OK;
		}
		char buffer[PATH_MAX];
		ssize_t length = readlink(current.c_str(), buffer, sizeof(buffer) - 1);
		if (length < 0)
			return status_from_errno(errno);
		std::string next(buffer, (size_t)length);
		if (next.empty())
			return B_ENTRY_NOT_FOUND;
		if (next[0] != '/')
			next = folder_of(current) + "/" + next;
		current = next;
	}
	return B_LINK_LIMIT;
}

status_t replace_file_atomically(const std::string& path, const void* data, size_t size,
	ContentCheck isIntact, AtomicReplaceResult* result)
{
	AtomicReplaceResult ignored;
	if (result == nullptr)
		result = &ignored;
	*result = AtomicReplaceResult();
	if (path.empty() || path[0] != '/' || (data == nullptr && size > 0))
		return B_BAD_VALUE;

	status_t status = create_directory_chain(folder_of(path), 0700);
	if (status != B_OK)
		return status;
	status = resolve_final_link(path, &result->target);
	if (status != B_OK)
		return status;
	const std::string& target = result->target;

	mode_t mode = kNewFileMode;
	std::vector<char> old;
	FileDescriptor existing(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
	if (existing) {
		struct stat st;
		if (fstat(existing.Get(), &st) != 0)
			status = status_from_errno(errno);
		else if (S_ISDIR(st.st_mode))
			status = B_IS_A_DIRECTORY;
		else if (!S_ISREG(st.st_mode))
			status = B_NOT_ALLOWED;
		else
			status = read_whole(existing.Get(), &old);
		if (status != B_OK) {
			result->unreadable = true;
			return status;
		}
		mode = st.st_mode & 07777;
	} else if (errno != ENOENT) {
		// There is something we may not read: never replace it by what we
		// have, which was made without it.
		result->unreadable = true;
		return status_from_errno(errno);
	}
	existing.Reset();

	if (!old.empty() && isIntact != nullptr && !isIntact(old)) {
		std::string damaged = target + ".damaged";
		status = install(damaged, old.data(), old.size(), mode);
		if (status != B_OK)
			return status;
		result->keptDamaged = damaged;
	}
	return install(target, static_cast<const char*>(data), size, mode);
}

}  // namespace platform
