// What the benchmarks that mount tmpfs volumes of their own share (root
// needed): the clock and medians, the command line "[--rounds R] [N...]",
// the scratch folder that holds the volumes and, as the user's data folder,
// their index databases, and one volume mounted for one size.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FsInfo.h>

namespace bench {

inline double now_ms()
{
	return std::chrono::duration<double, std::milli>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

struct SizesAndRounds {
	int rounds;
	std::vector<int> sizes;
};

// "--rounds R" and the sizes; without sizes 1k, 10k, 100k and 1M.
inline SizesAndRounds parse_sizes(int argc, char** argv, int defaultRounds)
{
	SizesAndRounds parsed{defaultRounds, {}};
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
			parsed.rounds = atoi(argv[++i]);
		else
			parsed.sizes.push_back(atoi(argv[i]));
	}
	if (parsed.sizes.empty())
		parsed.sizes = {1000, 10000, 100000, 1000000};
	return parsed;
}

// A folder under /tmp for the run, removed with everything in it at the
// end; the index databases live in its data folder (XDG_DATA_HOME).
class ScratchFolder {
public:
	explicit ScratchFolder(const char* name)
	{
		std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
		std::vector<char> path(pattern.begin(), pattern.end());
		path.push_back('\0');
		if (mkdtemp(path.data()) == nullptr)
			return;
		fPath = path.data();
		std::string data = fPath + "/data";
		mkdir(data.c_str(), 0700);
		setenv("XDG_DATA_HOME", data.c_str(), 1);
	}
	~ScratchFolder()
	{
		if (!fPath.empty() && system(("rm -rf '" + fPath + "'").c_str()) != 0)
			fprintf(stderr, "could not remove %s\n", fPath.c_str());
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	bool Made() const { return !fPath.empty(); }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// A tmpfs of its own at `base`/volume-N, with room for `inodes` entries;
// unmounted and removed when it goes.
class TmpfsVolume {
public:
	TmpfsVolume(const std::string& base, int entries, long inodes, const char* size)
		: fRoot(base + "/volume-" + std::to_string(entries))
	{
		mkdir(fRoot.c_str(), 0755);
		std::string options = std::string("size=") + size + ",nr_inodes=" + std::to_string(inodes);
		if (mount("tmpfs", fRoot.c_str(), "tmpfs", 0, options.c_str()) != 0) {
			perror("mount");
			return;
		}
		fMounted = true;
		fDevice = dev_for_path(fRoot.c_str());
	}
	~TmpfsVolume()
	{
		if (fMounted)
			umount2(fRoot.c_str(), MNT_DETACH);
		rmdir(fRoot.c_str());
	}
	TmpfsVolume(const TmpfsVolume&) = delete;
	TmpfsVolume& operator=(const TmpfsVolume&) = delete;

	bool Mounted() const { return fMounted; }
	const std::string& Root() const { return fRoot; }
	int32 Device() const { return fDevice; }

private:
	std::string fRoot;
	bool fMounted = false;
	int32 fDevice = -1;
};

}  // namespace bench
