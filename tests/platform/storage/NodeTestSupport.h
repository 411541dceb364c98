// Helpers for the node and attribute tests: a tmpfs (or other file system)
// mounted for one test, raw xattr access to check what other Linux tools
// see, and a child process running under another user id.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace nodetest {

// A file system mounted on a fresh directory for the life of the object.
class ScopedMount {
public:
	ScopedMount(const char* type, const char* options, unsigned long flags = 0)
	{
		char pattern[] = "/tmp/huemark-mnt-XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			return;
		fDir = pattern;
		if (mount(type, fDir.c_str(), type, flags, options) == 0)
			fMounted = true;
		else
			fError = errno;
	}
	~ScopedMount()
	{
		if (fMounted)
			umount2(fDir.c_str(), MNT_DETACH);
		if (!fDir.empty())
			rmdir(fDir.c_str());
	}
	ScopedMount(const ScopedMount&) = delete;
	ScopedMount& operator=(const ScopedMount&) = delete;

	bool mounted() const { return fMounted; }
	int error() const { return fError; }
	const std::string& path() const { return fDir; }
	std::string file(const std::string& leaf) const { return fDir + "/" + leaf; }
	bool remount(unsigned long flags)
	{
		return mount(nullptr, fDir.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
	}

private:
	std::string fDir;
	bool fMounted = false;
	int fError = 0;
};

// The raw bytes of a user attribute as any Linux program reads them; empty
// optional-like result with `found` false when absent.
inline std::string raw_xattr(const std::string& path, const std::string& name, bool* found)
{
	std::vector<char> buffer(70000);
	ssize_t got = lgetxattr(path.c_str(), name.c_str(), buffer.data(), buffer.size());
	*found = got >= 0;
	return got >= 0 ? std::string(buffer.data(), static_cast<size_t>(got)) : std::string();
}

// Runs `body` in a forked child that dropped to uid/gid 65534 (nobody);
// returns the child's exit status (body's result), or -1 if it could not
// drop privileges.
template <typename Body>
int run_as_nobody(Body body)
{
	pid_t child = fork();
	if (child == 0) {
		if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
			_exit(255);
		_exit(body());
	}
	int status = 0;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace nodetest
