// Test entry point: gives the process a private HOME and XDG directories
// before any test runs, so tests never read or write the real user's files.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

// Tests that mount file systems run in parallel, and tests that list the
// volumes would see each other's mounts. As root, every test process gets a
// private mount namespace: its mounts (and its children's) are its own.
void isolate_mounts()
{
	if (geteuid() != 0)
		return;
	if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
		perror("test: no private mount namespace, mounts are shared with other tests");
		return;
	}
	// As root, fontconfig writes the cache of every font folder it scans
	// into the system's cache folder, the first writable one: the tests'
	// own font folders would leave files there for good. Read-only here, it
	// still serves the system fonts' caches and new ones go to the test's
	// XDG_CACHE_HOME.
	const char* fontCaches = "/var/cache/fontconfig";
	if (access(fontCaches, F_OK) == 0
		&& (mount(fontCaches, fontCaches, nullptr, MS_BIND, nullptr) != 0
			|| mount(nullptr, fontCaches, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0))
		perror("test: the system's font caches stay writable");
}

}  // namespace

int main(int argc, char** argv)
{
	isolate_mounts();
	test::sandbox_root();  // creates the sandbox and points HOME and XDG_* into it
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
