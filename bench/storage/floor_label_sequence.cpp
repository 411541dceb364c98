// The labelling sequence as bare system calls, with values stored exactly as
// given (no encoding): the floor the platform's sequence is compared with,
// and the demonstration of the ext4 trap it has to avoid.
//
// usage: floor_label_sequence COUNT MODE [DIR]
//   MODE 0: icons written back unchanged, so each backup equals its icon;
//   MODE 1: one tinted icon pair shared by every file.
// Prints the microseconds per file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::vector<unsigned char> icon(size_t size, unsigned char seed)
{
	std::vector<unsigned char> bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<unsigned char>(seed + i % 37);
	return bytes;
}

bool set(const std::string& path, const char* name, const void* data, size_t size)
{
	return lsetxattr(path.c_str(), name, data, size, 0) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: %s COUNT MODE [DIR]\n", argv[0]);
		return 2;
	}
	size_t count = strtoul(argv[1], nullptr, 10);
	bool tinted = atoi(argv[2]) != 0;
	std::string pattern = std::string(argc > 3 ? argv[3] : "/tmp") + "/floorseq-XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr) {
		perror("mkdtemp");
		return 1;
	}
	std::vector<std::string> paths;
	auto large = icon(1024, 3), mini = icon(256, 5);
	auto tintedLarge = icon(1024, 90), tintedMini = icon(256, 95);
	for (size_t i = 0; i < count; i++) {
		std::string path = pattern + "/file" + std::to_string(i);
		int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd < 0) {
			perror("open");
			return 1;
		}
		close(fd);
		set(path, "user.BEOS:L:STD_ICON", large.data(), large.size());
		set(path, "user.BEOS:M:STD_ICON", mini.data(), mini.size());
		paths.push_back(path);
	}
	sync();
	const auto& newLarge = tinted ? tintedLarge : large;
	const auto& newMini = tinted ? tintedMini : mini;
	std::vector<unsigned char> buffer(4096);
	auto start = std::chrono::steady_clock::now();
	bool ok = true;
	for (const std::string& path : paths) {
		const char* p = path.c_str();
		lgetxattr(p, "user.META:label", buffer.data(), buffer.size());
		ssize_t got = lgetxattr(p, "user.BEOS:L:STD_ICON", buffer.data(), buffer.size());
		ok = ok && got == 1024 && set(path, "user.HUEMARK:L:ICON_BKP", buffer.data(), 1024);
		got = lgetxattr(p, "user.BEOS:M:STD_ICON", buffer.data(), buffer.size());
		ok = ok && got == 256 && set(path, "user.HUEMARK:M:ICON_BKP", buffer.data(), 256);
		ok = ok && set(path, "user.META:label", "In Progress", 12);
		ok = ok && set(path, "user.BEOS:L:STD_ICON", newLarge.data(), 1024);
		ok = ok && set(path, "user.BEOS:M:STD_ICON", newMini.data(), 256);
		struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr), 0}};
		ok = ok && utimensat(AT_FDCWD, p, times, AT_SYMLINK_NOFOLLOW) == 0;
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	std::error_code ignored;
	std::filesystem::remove_all(pattern, ignored);
	if (!ok) {
		fprintf(stderr, "a system call failed\n");
		return 1;
	}
	printf("%zu files, mode %d: %.1f us per file\n", count, tinted ? 1 : 0, seconds * 1e6 / count);
	return 0;
}
