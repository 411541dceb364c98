// Reading /proc/self/mountinfo. The cached table is shared by the whole
// process; poll() with POLLPRI on an open mountinfo file reports whether
// any mount changed since the last poll, so a lookup costs one system call
// while nothing is mounted or unmounted.
#include "MountTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <map>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <EntryRef.h>
#include <Errors.h>
#include <FileContents.h>

namespace platform {

namespace {

// Octal escapes the kernel uses in mountinfo fields (space, tab, newline,
// backslash).
std::string unescape(const std::string& field)
{
	std::string out;
	out.reserve(field.size());
	for (size_t i = 0; i < field.size(); i++) {
		if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0'
			&& field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
			out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8
				+ (field[i + 3] - '0'));
			i += 3;
		} else {
			out += field[i];
		}
	}
	return out;
}

bool has_option(const std::string& options, const char* option)
{
	size_t length = strlen(option);
	size_t start = 0;
	while (start <= options.size()) {
		size_t end = options.find(',', start);
		if (end == std::string::npos)
			end = options.size();
		if (end - start == length && options.compare(start, length, option) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

bool under(const std::string& path, const char* prefix)
{
	size_t length = strlen(prefix);
	return path.compare(0, length, prefix) == 0
		&& (path.size() == length || path[length] == '/');
}

status_t read_all(int fd, std::string* text)
{
	text->clear();
	if (lseek(fd, 0, SEEK_SET) < 0)
		return status_from_errno(errno);
	char buffer[16384];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (got == 0)
			return B_OK;
		text->append(buffer, static_cast<size_t>(got));
	}
}

// The process-wide cache of the mount table and of per-mount probes.
struct MountCache {
	std::mutex lock;
	int fd = -1;
	bool loaded = false;
	std::vector<MountEntry> volumes;
	std::map<int32, bool> attrProbe;  // mount id -> takes user attributes

	status_t Refresh()
	{
		if (fd < 0) {
			fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
			if (fd < 0)
				return status_from_errno(errno);
		} else if (loaded) {
			struct pollfd p = {fd, POLLPRI, 0};
			int ready = poll(&p, 1, 0);
			if (ready == 0)
				return B_OK;
		}
		std::string text;
		status_t status = read_all(fd, &text);
		if (status != B_OK)
			return status;
		volumes = MountTable::Volumes(MountTable::Parse(text));
		// Mount ids are reused; drop probes of mounts that went away.
		std::map<int32, bool> kept;
		for (const MountEntry& entry : volumes) {
			auto found = attrProbe.find(entry.mountId);
			if (found != attrProbe.end())
				kept.insert(*found);
		}
		attrProbe.swap(kept);
		loaded = true;
		return B_OK;
	}
};

MountCache& cache()
{
	// Never destroyed: other threads may still ask while the process exits.
	static MountCache* instance = new MountCache;
	return *instance;
}

const char* const kPseudoFileSystems[] = {
	"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs",
	"securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
	"binfmt_misc", "nsfs", "devtmpfs", "efivarfs", "rpc_pipefs", "nfsd", "selinuxfs",
	"ramfs", "fuse.portal", "fuse.gvfsd-fuse",
};

}  // namespace

int32 MountEntry::Device() const
{
	return device_id_from_linux(makedev(major, minor));
}

bool MountEntry::ReadOnly() const
{
	return has_option(mountOptions, "ro") || has_option(superOptions, "ro");
}

namespace {

// The line's fields, as the kernel separates them (the fields themselves
// escape their spaces).
std::vector<std::string_view> split_fields(std::string_view line)
{
	std::vector<std::string_view> fields;
	const char* blanks = " \t\r\v\f";
	size_t start = line.find_first_not_of(blanks);
	while (start != std::string_view::npos) {
		size_t end = line.find_first_of(blanks, start);
		if (end == std::string_view::npos)
			end = line.size();
		fields.push_back(line.substr(start, end - start));
		start = line.find_first_not_of(blanks, end);
	}
	return fields;
}

// A field that is a whole decimal number and fits `T`.
template<typename T>
bool parse_number(std::string_view field, T* value)
{
	T parsed = 0;
	auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed);
	if (error != std::errc() || end != field.data() + field.size())
		return false;
	*value = parsed;
	return true;
}

}  // namespace

std::vector<MountEntry> MountTable::Parse(const std::string& text)
{
	std::vector<MountEntry> entries;
	platform::for_each_line(text, [&](std::string_view line) {
		// id parent major:minor root mountpoint options [optional...] - type source superoptions
		std::vector<std::string_view> fields = split_fields(line);
		if (fields.size() < 6)
			return;
		MountEntry entry;
		if (!parse_number(fields[0], &entry.mountId) || !parse_number(fields[1], &entry.parentId))
			return;
		std::string_view device = fields[2];
		size_t colon = device.find(':');
		unsigned int major, minor;
		if (colon == std::string_view::npos || !parse_number(device.substr(0, colon), &major)
			|| !parse_number(device.substr(colon + 1), &minor))
			return;
		entry.mountOptions = std::string(fields[5]);
		size_t separator = 6;
		while (separator < fields.size() && fields[separator] != "-")
			separator++;
		if (separator + 2 >= fields.size())
			return;
		entry.fsType = std::string(fields[separator + 1]);
		std::string source(fields[separator + 2]);
		if (separator + 3 < fields.size())
			entry.superOptions = std::string(fields[separator + 3]);
		entry.major = major;
		entry.minor = minor;
		entry.root = unescape(std::string(fields[3]));
		entry.mountPoint = unescape(std::string(fields[4]));
		entry.source = unescape(source);
		if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
			return;
		entries.push_back(std::move(entry));
	});
	return entries;
}

bool MountTable::IsVolume(const MountEntry& entry)
{
	for (const char* type : kPseudoFileSystems) {
		if (entry.fsType == type)
			return false;
	}
	static const char* const kRuntimePlaces[] = {"/proc", "/sys", "/dev", "/run"};
	for (const char* place : kRuntimePlaces) {
		if (under(entry.mountPoint, place))
			return false;
	}
	return true;
}

std::vector<MountEntry> MountTable::Volumes(const std::vector<MountEntry>& all)
{
	std::vector<MountEntry> volumes;
	std::map<int32, size_t> byDevice;
	std::map<std::string, size_t> lastAtPlace;
	for (size_t i = 0; i < all.size(); i++)
		lastAtPlace[all[i].mountPoint] = i;
	for (size_t i = 0; i < all.size(); i++) {
		const MountEntry& entry = all[i];
		// A later mount on the same place hides this one from every path.
		if (!IsVolume(entry) || lastAtPlace[entry.mountPoint] != i)
			continue;
		auto found = byDevice.find(entry.Device());
		if (found == byDevice.end()) {
			byDevice[entry.Device()] = volumes.size();
			volumes.push_back(entry);
		} else if (volumes[found->second].root != "/" && entry.root == "/") {
			// Keep the device's place in the order, but prefer a mount of
			// the file system's own root, which shows all of it.
			volumes[found->second] = entry;
		}
	}
	return volumes;
}

status_t MountTable::CurrentVolumes(std::vector<MountEntry>* volumes)
{
	MountCache& shared = cache();
	std::lock_guard<std::mutex> hold(shared.lock);
	status_t status = shared.Refresh();
	if (status != B_OK)
		return status;
	*volumes = shared.volumes;
	return B_OK;
}

status_t MountTable::FindVolume(int32 device, MountEntry* entry)
{
	if (device < 0)
		return B_BAD_VALUE;
	MountCache& shared = cache();
	std::lock_guard<std::mutex> hold(shared.lock);
	status_t status = shared.Refresh();
	if (status != B_OK)
		return status;
	for (const MountEntry& candidate : shared.volumes) {
		if (candidate.Device() == device) {
			*entry = candidate;
			return B_OK;
		}
	}
	return B_DEVICE_NOT_FOUND;
}

bool MountTable::HasUserAttributes(const MountEntry& entry)
{
	MountCache& shared = cache();
	{
		std::lock_guard<std::mutex> hold(shared.lock);
		auto found = shared.attrProbe.find(entry.mountId);
		if (found != shared.attrProbe.end())
			return found->second;
	}
	// Reading a name nobody sets tells support apart without writing, so it
	// also works on read-only mounts: ENODATA means the namespace exists.
	char byte;
	bool supported = true;
	if (lgetxattr(entry.mountPoint.c_str(), "user.huemark.probe", &byte, 0) < 0) {
		int error = errno;
		supported = error == ENODATA || error == ERANGE || error == EACCES || error == EPERM;
	}
	std::lock_guard<std::mutex> hold(shared.lock);
	shared.attrProbe[entry.mountId] = supported;
	return supported;
}

std::string MountTable::VolumeName(const MountEntry& entry)
{
	char sourcePath[PATH_MAX];
	if (!entry.source.empty() && entry.source[0] == '/'
		&& realpath(entry.source.c_str(), sourcePath) != nullptr) {
		if (DIR* labels = opendir("/dev/disk/by-label")) {
			std::string name;
			while (struct dirent* item = readdir(labels)) {
				if (item->d_name[0] == '.')
					continue;
				std::string link = std::string("/dev/disk/by-label/") + item->d_name;
				char target[PATH_MAX];
				if (realpath(link.c_str(), target) != nullptr && strcmp(target, sourcePath) == 0) {
					// udev escapes unsafe bytes as \xNN.
					std::string label = item->d_name;
					for (size_t i = 0; i < label.size(); i++) {
						if (label[i] == '\\' && i + 3 < label.size() && label[i + 1] == 'x') {
							name += static_cast<char>(strtol(label.substr(i + 2, 2).c_str(),
								nullptr, 16));
							i += 3;
						} else {
							name += label[i];
						}
					}
					break;
				}
			}
			closedir(labels);
			if (!name.empty())
				return name;
		}
	}
	if (entry.mountPoint == "/") {
		char host[256] = {};
		if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != '\0')
			return host;
		return "System";
	}
	size_t slash = entry.mountPoint.find_last_of('/');
	return entry.mountPoint.substr(slash + 1);
}

status_t MountTable::FillInfo(const MountEntry& entry, fs_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	memset(info, 0, sizeof(*info));
	info->dev = entry.Device();
	struct stat root;
	if (stat(entry.mountPoint.c_str(), &root) == 0)
		info->root = static_cast<int64>(root.st_ino);
	struct statvfs space;
	if (statvfs(entry.mountPoint.c_str(), &space) == 0) {
		info->block_size = static_cast<int64>(space.f_frsize);
		info->io_size = static_cast<int64>(space.f_bsize);
		info->total_blocks = static_cast<int64>(space.f_blocks);
		info->free_blocks = static_cast<int64>(space.f_bavail);
		info->total_nodes = static_cast<int64>(space.f_files);
		info->free_nodes = static_cast<int64>(space.f_ffree);
	}
	if (entry.ReadOnly())
		info->flags |= B_FS_IS_READONLY;
	if (entry.fsType != "tmpfs")
		info->flags |= B_FS_IS_PERSISTENT;
	if (HasUserAttributes(entry))
		info->flags |= B_FS_HAS_ATTR | B_FS_HAS_MIME | B_FS_HAS_QUERY;
	snprintf(info->device_name, sizeof(info->device_name), "%s", entry.source.c_str());
	snprintf(info->volume_name, sizeof(info->volume_name), "%s", VolumeName(entry).c_str());
	snprintf(info->fsh_name, sizeof(info->fsh_name), "%s", entry.fsType.c_str());
	snprintf(info->mount_point, sizeof(info->mount_point), "%s", entry.mountPoint.c_str());
	return B_OK;
}

}  // namespace platform
