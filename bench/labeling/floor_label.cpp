// The floor for the labelling benchmark: the attribute system calls that
// labelling a file needs, made straight on paths with no logic, no type
// encoding and no trace. Usage: floor_label MODE COUNT
//   add        label files with their own icons, tinting on
//   add-notint the same with tinting off (backups only)
//   label      label files without icons, tinting off
//   remove     take the label off files labelled with their own icons
// Prints the cost per file in microseconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::vector<unsigned char> gLarge(1024), gMini(256), gBuffer(4096);

// Unrelated bytes per file and attribute. ext4 shares identical attribute
// blocks between files and finds candidates by a hash that combines the
// values' hashes by rotation and exclusive or: values that differ only in
// a few bytes can cancel out in it, giving every file's block one hash and
// each write a scan of all the others. A pseudo-random fill avoids both.
void
stamp(std::vector<unsigned char>& value, int file, int salt)
{
	uint64_t x = 0x9e3779b97f4a7c15ull * (uint64_t)(file * 16 + salt + 1);
	for (size_t i = 0; i < value.size(); i++) {
		x ^= x << 13;
		x ^= x >> 7;
		x ^= x << 17;
		value[i] = (unsigned char)(x % 255);
	}
}

void
must(bool ok, const char* what)
{
	if (!ok) {
		perror(what);
		exit(1);
	}
}

ssize_t
size_of(const char* path, const char* name)
{
	return getxattr(path, name, nullptr, 0);
}

ssize_t
read_value(const char* path, const char* name)
{
	return getxattr(path, name, gBuffer.data(), gBuffer.size());
}

void
write_value(const char* path, const char* name, const void* data, size_t size)
{
	must(setxattr(path, name, data, size, 0) == 0, name);
}

void
touch(const char* path)
{
	struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr), 0}};
	utimensat(AT_FDCWD, path, times, 0);
}

void
add(const char* path, int file, bool ownIcons, bool tint)
{
	size_of(path, "user.META:label");
	write_value(path, "user.META:label", "Hot", 4);
	if (size_of(path, "user.BEOS:L:STD_ICON") < 0)
		return;
	ssize_t n = read_value(path, "user.BEOS:L:STD_ICON");
	stamp(gLarge, file, 3);
	write_value(path, "user.HUEMARK:L:ICON_BKP", gLarge.data(), (size_t)n);
	if (size_of(path, "user.BEOS:M:STD_ICON") >= 0) {
		n = read_value(path, "user.BEOS:M:STD_ICON");
		stamp(gMini, file, 4);
		write_value(path, "user.HUEMARK:M:ICON_BKP", gMini.data(), (size_t)n);
	}
	if (!tint)
		return;
	read_value(path, "user.BEOS:L:STD_ICON");
	read_value(path, "user.BEOS:M:STD_ICON");
	stamp(gLarge, file, 5);
	stamp(gMini, file, 6);
	write_value(path, "user.BEOS:L:STD_ICON", gLarge.data(), gLarge.size());
	write_value(path, "user.BEOS:M:STD_ICON", gMini.data(), gMini.size());
	(void)ownIcons;
}

void
remove_label(const char* path, int file)
{
	size_of(path, "user.META:label");
	removexattr(path, "user.META:label");
	size_of(path, "user.HUEMARK:L:ICON_BKP");
	ssize_t n = read_value(path, "user.HUEMARK:L:ICON_BKP");
	stamp(gLarge, file, 7);
	write_value(path, "user.BEOS:L:STD_ICON", gLarge.data(), (size_t)n);
	if (size_of(path, "user.HUEMARK:M:ICON_BKP") >= 0) {
		n = read_value(path, "user.HUEMARK:M:ICON_BKP");
		stamp(gMini, file, 8);
		write_value(path, "user.BEOS:M:STD_ICON", gMini.data(), (size_t)n);
	}
	removexattr(path, "user.HUEMARK:L:ICON_BKP");
	removexattr(path, "user.HUEMARK:M:ICON_BKP");
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: %s add|add-notint|label|remove COUNT\n", argv[0]);
		return 2;
	}
	std::string mode = argv[1];
	int count = atoi(argv[2]);
	char root[] = "/tmp/huemark-floor-XXXXXX";
	must(mkdtemp(root) != nullptr, "mkdtemp");
	bool ownIcons = mode != "label";

	std::vector<std::string> paths;
	for (int i = 0; i < count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "/f%06d", i);
		paths.push_back(std::string(root) + leaf);
		int fd = open(paths.back().c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
		must(fd >= 0, "open");
		close(fd);
		if (ownIcons) {
			stamp(gLarge, i, 1);
			stamp(gMini, i, 2);
			write_value(paths.back().c_str(), "user.BEOS:L:STD_ICON", gLarge.data(), 1024);
			write_value(paths.back().c_str(), "user.BEOS:M:STD_ICON", gMini.data(), 256);
		}
	}
	if (mode == "remove") {
		for (int i = 0; i < count; i++)
			add(paths[i].c_str(), i, true, true);
	}

	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < count; i++) {
		const char* path = paths[i].c_str();
		if (mode == "remove")
			remove_label(path, i);
		else
			add(path, i, ownIcons, mode == "add");
		touch(path);
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	printf("floor %s %d files: %.1f us/file, %.0f files/s\n", mode.c_str(), count,
		seconds * 1e6 / count, count / seconds);

	std::string command = std::string("rm -rf '") + root + "'";
	return system(command.c_str()) == 0 ? 0 : 1;
}
