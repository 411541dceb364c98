// Shared pieces of the indexer benchmarks: a sandbox for the per-user
// folders (settings and index databases never land in the real user's
// home), a private mount namespace for the volumes they mount, tmpfs
// volumes, and standard output sent away while a benchmark body runs.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <FsInfo.h>

#include "QuietStdout.h"

namespace bench {

// Points HOME and the XDG folders into a fresh folder under /tmp and, as
// root, gives the process (and its children) mounts of its own. Called
// first thing in main. Returns the sandbox folder ("" when it failed).
inline std::string enter_sandbox()
{
	if (geteuid() == 0
		&& (unshare(CLONE_NEWNS) != 0
			|| mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
		perror("bench: no private mount namespace");
	char pattern[] = "/tmp/huemark-bench-XXXXXX";
	if (mkdtemp(pattern) == NULL)
		return "";
	std::string root = pattern;
	const char* names[][2] = {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"},
		{"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},
		{"XDG_RUNTIME_DIR", "runtime"}};
	for (auto& name : names) {
		std::string dir = root + "/" + name[1];
		mkdir(dir.c_str(), 0700);
		setenv(name[0], dir.c_str(), 1);
	}
	return root;
}

inline void leave_sandbox(const std::string& root)
{
	if (root.empty())
		return;
	std::string clean = "rm -rf " + root;
	if (system(clean.c_str()) != 0)
		fprintf(stderr, "could not remove %s\n", root.c_str());
}

// A tmpfs mounted at <parent>/<name> until the object goes.
class TmpfsVolume {
public:
	TmpfsVolume(const std::string& parent, const std::string& name, const char* size = "256m")
		: fPath(parent + "/" + name)
	{
		mkdir(fPath.c_str(), 0755);
		std::string options = std::string("size=") + size;
		fMounted = mount("indexer-bench", fPath.c_str(), "tmpfs", 0, options.c_str()) == 0;
		if (fMounted)
			fDevice = dev_for_path(fPath.c_str());
	}
	~TmpfsVolume()
	{
		if (fMounted)
			umount2(fPath.c_str(), MNT_DETACH);
	}
	TmpfsVolume(const TmpfsVolume&) = delete;
	TmpfsVolume& operator=(const TmpfsVolume&) = delete;

	bool mounted() const { return fMounted; }
	int32 device() const { return fDevice; }
	const std::string& path() const { return fPath; }

private:
	std::string fPath;
	bool fMounted = false;
	int32 fDevice = -1;
};

// The value below which `fraction` of the samples lie (nearest rank).
inline double percentile(std::vector<double> samples, double fraction)
{
	if (samples.empty())
		return 0;
	std::sort(samples.begin(), samples.end());
	size_t rank = static_cast<size_t>(fraction * static_cast<double>(samples.size()));
	return samples[std::min(rank, samples.size() - 1)];
}

}  // namespace bench
