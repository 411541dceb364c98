#include "TypeDatabase.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "XdgDirectories.h"

namespace platform {

namespace {

std::string lowercase(const char* text)
{
	std::string result(text);
	for (char& c : result)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return result;
}

bool is_valid_property(const char* property)
{
	if (property == nullptr || *property == '\0' || strcmp(property, ".") == 0
		|| strcmp(property, "..") == 0)
		return false;
	for (const char* p = property; *p; p++) {
		if (*p == '/' || static_cast<unsigned char>(*p) < 0x20)
			return false;
	}
	return strlen(property) < 200;
}

status_t property_path(const char* type, const char* property, std::string* path, std::string* folder)
{
	if (!TypeDatabase::IsValidType(type) || !is_valid_property(property))
		return B_BAD_VALUE;
	std::string root;
	status_t status = TypeDatabase::Root(&root);
	if (status != B_OK)
		return status;
	*folder = root + "/types/" + lowercase(type);
	*path = *folder + "/" + property;
	return B_OK;
}

// What ReadCache scopes remember: a property's path to its read's status
// and bytes. Guarded by sCacheLock.
struct CachedRead {
	status_t status;
	std::vector<uint8> value;
};
std::mutex sCacheLock;
int sCacheScopes = 0;
std::unordered_map<std::string, CachedRead> sCache;

status_t read_file(const std::string& path, std::vector<uint8>* value)
{
	FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
	if (!fd)
		return status_from_errno(errno);
	value->clear();
	uint8 buffer[4096];
	for (;;) {
		ssize_t got = read(fd.Get(), buffer, sizeof(buffer));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (got == 0)
			break;
		value->insert(value->end(), buffer, buffer + got);
	}
	return B_OK;
}

// A write or removal in this process: what a scope remembers of the path
// is dropped, so the next read sees the disk.
std::atomic<uint64> sChanges{0};

void forget(const std::string& path)
{
	sChanges.fetch_add(1, std::memory_order_relaxed);
	std::lock_guard<std::mutex> lock(sCacheLock);
	sCache.erase(path);
}

}  // namespace

uint64 TypeDatabase::ChangeCount()
{
	return sChanges.load(std::memory_order_relaxed);
}

TypeDatabase::ReadCache::ReadCache()
{
	std::lock_guard<std::mutex> lock(sCacheLock);
	sCacheScopes++;
}

TypeDatabase::ReadCache::~ReadCache()
{
	std::lock_guard<std::mutex> lock(sCacheLock);
	if (--sCacheScopes == 0)
		sCache.clear();
}

std::string TypeDatabase::IconForTypeProperty(const char* type, bool large)
{
	std::string name = large ? "icon_for_large:" : "icon_for_mini:";
	for (const char* p = type; *p; p++)
		name += *p == '/' ? '|' : static_cast<char>(tolower(static_cast<unsigned char>(*p)));
	return name;
}

status_t TypeDatabase::Root(std::string* path)
{
	std::string data;
	status_t status = xdg_directory(XdgDirectory::kData, &data);
	if (status != B_OK)
		return status;
	*path = data + "/huemark-platform";
	return B_OK;
}

bool TypeDatabase::IsValidType(const char* type)
{
	if (type == nullptr)
		return false;
	size_t length = strlen(type);
	if (length == 0 || length > 255)
		return false;
	int slashes = 0;
	const char* segmentStart = type;
	for (const char* p = type;; p++) {
		if (*p == '/' || *p == '\0') {
			size_t segment = static_cast<size_t>(p - segmentStart);
			if (segment == 0 || (segment == 1 && segmentStart[0] == '.')
				|| (segment == 2 && segmentStart[0] == '.' && segmentStart[1] == '.'))
				return false;
			if (*p == '\0')
				break;
			if (++slashes > 1)
				return false;
			segmentStart = p + 1;
			continue;
		}
		unsigned char c = static_cast<unsigned char>(*p);
		if (c <= 0x20 || c >= 0x7f || strchr("()<>@,;:\\\"[]?=", c) != nullptr)
			return false;
	}
	return true;
}

status_t TypeDatabase::Read(const char* type, const char* property, std::vector<uint8>* value)
{
	std::string path, folder;
	status_t status = property_path(type, property, &path, &folder);
	if (status != B_OK)
		return status;
	{
		std::lock_guard<std::mutex> lock(sCacheLock);
		if (sCacheScopes > 0) {
			auto found = sCache.find(path);
			if (found != sCache.end()) {
				*value = found->second.value;
				return found->second.status;
			}
		}
	}
	status = read_file(path, value);
	std::lock_guard<std::mutex> lock(sCacheLock);
	if (sCacheScopes > 0)
		sCache[path] = {status, status == B_OK ? *value : std::vector<uint8>()};
	return status;
}

status_t TypeDatabase::Write(const char* type, const char* property, const void* data, size_t size)
{
	std::string path, folder;
	status_t status = property_path(type, property, &path, &folder);
	if (status != B_OK)
		return status;
	// Programs register themselves at every start; an unchanged value is
	// left alone instead of being rewritten each time.
	std::vector<uint8> current;
	if (Read(type, property, &current) == B_OK && current.size() == size
		&& (size == 0 || memcmp(current.data(), data, size) == 0))
		return B_OK;
	forget(path);
	status = create_directory_chain(folder, 0700);
	if (status != B_OK)
		return status;
	std::string temporary = path + ".tmp-XXXXXX";
	FileDescriptor fd(mkstemp(temporary.data()));
	if (!fd)
		return status_from_errno(errno);
	const uint8* bytes = static_cast<const uint8*>(data);
	size_t done = 0;
	while (done < size) {
		ssize_t wrote = write(fd.Get(), bytes + done, size - done);
		if (wrote < 0) {
			if (errno == EINTR)
				continue;
			status = status_from_errno(errno);
			fd.Reset();
			unlink(temporary.c_str());
			return status;
		}
		done += static_cast<size_t>(wrote);
	}
	fchmod(fd.Get(), 0644);
	if (close(fd.Release()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
		status = status_from_errno(errno);
		unlink(temporary.c_str());
		return status;
	}
	// Again after the rename: a read in another thread between the first
	// forget and the rename may have remembered the old value.
	forget(path);
	return B_OK;
}

status_t TypeDatabase::Remove(const char* type, const char* property)
{
	std::string path, folder;
	status_t status = property_path(type, property, &path, &folder);
	if (status != B_OK)
		return status;
	int result = unlink(path.c_str());
	int error = errno;
	forget(path);
	if (result != 0)
		return status_from_errno(error);
	return B_OK;
}

}  // namespace platform
