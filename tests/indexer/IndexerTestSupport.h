// Shared pieces of the indexer tests: volumes of their own (tmpfs, and ramfs
// for a file system without attributes) mounted under a private folder,
// capturing what the program prints, and waiting with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include <FsInfo.h>
#include <OS.h>

#include "TestEnvironment.h"

namespace test {

// A file system mounted for one test and unmounted (lazily, so a test that
// failed with files open still cleans up) when the object goes.
class TestVolume {
public:
	// `type` is "tmpfs" (user attributes) or "ramfs" (none).
	TestVolume(const std::string& parent, const std::string& name, const char* type = "tmpfs")
		: fPath(parent + "/" + name)
	{
		mkdir(fPath.c_str(), 0755);
		fMounted = mount("indexer-test", fPath.c_str(), type, 0, "size=64m") == 0;
		if (fMounted)
			fDevice = dev_for_path(fPath.c_str());
	}
	~TestVolume() { Unmount(); }
	TestVolume(const TestVolume&) = delete;
	TestVolume& operator=(const TestVolume&) = delete;

	bool Unmount()
	{
		if (!fMounted)
			return true;
		fMounted = umount2(fPath.c_str(), MNT_DETACH) != 0;
		return !fMounted;
	}
	bool mounted() const { return fMounted; }
	int32 device() const { return fDevice; }
	const std::string& path() const { return fPath; }
	std::string file(const std::string& leaf) const { return fPath + "/" + leaf; }

private:
	std::string fPath;
	bool fMounted = false;
	int32 fDevice = -1;
};

// Sends this process's standard output to a file while the object lives;
// Text() gives what was printed so far.
class StdoutCapture {
public:
	StdoutCapture()
	{
		fflush(stdout);
		fPath = sandbox_root() + "/stdout-" + std::to_string(getpid()) + "-"
			+ std::to_string(sCount++);
		int fd = open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		fSaved = dup(1);
		dup2(fd, 1);
		close(fd);
	}
	~StdoutCapture()
	{
		fflush(stdout);
		dup2(fSaved, 1);
		close(fSaved);
	}
	std::string Text() const
	{
		fflush(stdout);
		return read_file(fPath);
	}

private:
	static inline int sCount = 0;
	std::string fPath;
	int fSaved;
};

// Polls `done` every millisecond until it holds or `timeout` passes (a
// watchdog: generous, since a loaded machine only makes the wait longer).
inline bool wait_until(const std::function<bool()>& done, bigtime_t timeout = 30000000)
{
	bigtime_t end = system_time() + timeout;
	while (system_time() < end) {
		if (done())
			return true;
		snooze(1000);
	}
	return done();
}

// Position of `needle` in `haystack` after `from`, npos when absent.
inline size_t find_after(const std::string& haystack, const std::string& needle, size_t from = 0)
{
	return from == std::string::npos ? std::string::npos : haystack.find(needle, from);
}

}  // namespace test
