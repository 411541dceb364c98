// Runs a program with a tmpfs as its "/", so that its mount table has a
// root volume whatever the machine's root file system is (one without
// user attributes, such as some container roots, gives no "/" row):
//   with_tmpfs_root ROOT FOLDER... -- PROGRAM ARGS...
// In a mount namespace of its own (root only), a fresh tmpfs mounted on the
// empty folder ROOT (made if missing; the caller removes it) gets /usr,
// /etc, /dev and each FOLDER bound in at the same places, /proc mounted
// anew and the merged-/usr links (/bin, /lib...) copied; then the process
// changes its root to it and runs PROGRAM. Nothing leaks to the machine:
// the namespace goes with the process.
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool make_path(const std::string& path)
{
	for (size_t slash = 1; slash != std::string::npos; slash = path.find('/', slash + 1)) {
		std::string part = path.substr(0, slash);
		if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
	}
	return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool bind(const std::string& root, const std::string& folder)
{
	std::string inside = root + folder;
	if (!make_path(inside) || mount(folder.c_str(), inside.c_str(), NULL, MS_BIND | MS_REC, NULL) != 0) {
		fprintf(stderr, "with_tmpfs_root: cannot bind %s: %s\n", folder.c_str(), strerror(errno));
		return false;
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	int program = 2;
	while (program < argc && strcmp(argv[program], "--") != 0)
		program++;
	if (program + 1 >= argc)
		return 2;
	if (unshare(CLONE_NEWNS) != 0 || mount("", "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) {
		fprintf(stderr, "with_tmpfs_root: no mount namespace: %s\n", strerror(errno));
		return 3;
	}
	const char* root = argv[1];
	if ((mkdir(root, 0755) != 0 && errno != EEXIST)
		|| mount("huemark-root", root, "tmpfs", 0, "size=8m") != 0) {
		fprintf(stderr, "with_tmpfs_root: no tmpfs: %s\n", strerror(errno));
		return 4;
	}
	std::string base = root;
	for (const char* folder : {"/usr", "/etc", "/dev"})
		if (!bind(base, folder))
			return 5;
	for (int i = 2; i < program; i++)
		if (!bind(base, argv[i]))
			return 5;
	if (!make_path(base + "/proc") || mount("proc", (base + "/proc").c_str(), "proc", 0, NULL) != 0)
		return 6;
	for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
		char target[256];
		ssize_t length = readlink(top, target, sizeof(target) - 1);
		struct stat st;
		if (length > 0) {
			target[length] = '\0';
			if (symlink(target, (base + top).c_str()) != 0)
				return 7;
		} else if (stat(top, &st) == 0 && S_ISDIR(st.st_mode) && !bind(base, top)) {
			return 7;
		}
	}
	if (chroot(root) != 0 || chdir("/") != 0) {
		fprintf(stderr, "with_tmpfs_root: chroot: %s\n", strerror(errno));
		return 8;
	}
	execv(argv[program + 1], argv + program + 1);
	fprintf(stderr, "with_tmpfs_root: %s: %s\n", argv[program + 1], strerror(errno));
	return 127;
}
