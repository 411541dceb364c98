// The label count at 1k, 10k, 100k and 1M entries (1% labelled, 1,000
// entries a folder) on a tmpfs of its own (root needed): IndexCounter's count
// while its watcher trusts the index, the count that verifies every result
// (what a count is without a watcher), and the floor they replace, a walk of
// the tree reading each entry's label with lgetxattr. The three run
// alternately, round by round, in one process; the table gives medians,
// the ratio walk / count, and the process's resident memory after the
// watcher's pass and after the rounds.
//
// Run: bench_CountBench [--rounds R] [N...]   (N defaults to 1000 10000 100000 1000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <FsInfo.h>
#include <IndexCounter.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "LabelFloors.h"
#include "QueryCount.h"
#include "TmpfsVolumes.h"

namespace {

constexpr int kPerDirectory = 1000;

long rss_kb()
{
	FILE* status = fopen("/proc/self/status", "r");
	if (status == nullptr)
		return -1;
	char line[256];
	long kb = -1;
	while (fgets(line, sizeof(line), status) != nullptr) {
		if (strncmp(line, "VmRSS:", 6) == 0)
			kb = strtol(line + 6, nullptr, 10);
	}
	fclose(status);
	return kb;
}

// Folders of 999 files each (the folders count as entries), every
// hundredth entry labelled through the platform, so the index holds it.
bool build_tree(const std::string& root, int entries)
{
	int made = 0;
	for (int d = 0; made < entries; d++) {
		std::string directory = root + "/d" + std::to_string(d);
		if (mkdir(directory.c_str(), 0755) != 0)
			return false;
		made++;
		int folder = open(directory.c_str(), O_DIRECTORY | O_RDONLY);
		for (int f = 0; f < kPerDirectory - 1 && made < entries; f++, made++) {
			std::string name = "f" + std::to_string(f);
			int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT, 0644);
			if (fd < 0)
				return false;
			close(fd);
			if (made % 100 == 0) {
				BNode node((directory + "/" + name).c_str());
				if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
					return false;
			}
		}
		close(folder);
	}
	return true;
}

void run(const std::string& base, int entries, int rounds)
{
	bench::TmpfsVolume volume(base, entries, entries * 2L + 1000, "2g");
	if (!volume.Mounted())
		return;
	const std::string& root = volume.Root();
	int32 device = volume.Device();
	if (fs_create_index(device, "META:label", B_STRING_TYPE, 0) != B_OK
		|| !build_tree(root, entries)) {
		fprintf(stderr, "could not build the tree of %d entries\n", entries);
		return;
	}
	long rssBefore = rss_kb();
	double passStart = bench::now_ms();
	long rssPass = 0;
	{
		platform::IndexCounter counter(device, "META:label");
		bool watching = counter.WaitUntilWatching(600000000);
		double passMs = bench::now_ms() - passStart;
		rssPass = rss_kb();
		std::vector<double> walk, watched, verified;
		long walkFound = 0, watchedFound = 0, verifiedFound = 0;
		for (int r = 0; r < rounds && watching; r++) {
			double t = bench::now_ms();
			walkFound = bench::walk_and_read(root);
			walk.push_back(bench::now_ms() - t);
			t = bench::now_ms();
			int64 count = -1;
			counter.Count(&count);
			watched.push_back(bench::now_ms() - t);
			watchedFound = static_cast<long>(count);
			t = bench::now_ms();
			verifiedFound = test::count_query(device, "'META:label'='*'");
			verified.push_back(bench::now_ms() - t);
		}
		long rssAfter = rss_kb();
		if (!watching) {
			printf("%9d  the watcher never trusted the index\n", entries);
		} else {
			double w = bench::median(walk), c = bench::median(watched), v = bench::median(verified);
			printf("%9d  %10.3f  %10.3f  %10.1f  %9.1f×  %8.1f×  %9.1f  %7ld %7ld %7ld  %s\n",
				entries, c, v, w, w / c, w / v, passMs, rssBefore, rssPass, rssAfter,
				watchedFound == walkFound && verifiedFound == walkFound ? "equal" : "DIFFER");
			if (watchedFound != walkFound || verifiedFound != walkFound)
				printf("           walk %ld, watched %ld, verified %ld\n", walkFound,
					watchedFound, verifiedFound);
		}
		fflush(stdout);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	bench::SizesAndRounds run_of = bench::parse_sizes(argc, argv, 5);
	if (geteuid() != 0) {
		fprintf(stderr, "bench_CountBench: needs root to mount its tmpfs volumes\n");
		return 1;
	}
	bench::ScratchFolder scratch("huemark-countbench");
	if (!scratch.Made())
		return 1;
	printf("  entries  watched ms  verified ms  walk ms   walk/watched  walk/verified  pass ms"
		"  RSS kB: start pass end  count\n");
	for (int entries : run_of.sizes)
		run(scratch.Path(), entries, run_of.rounds);
	return 0;
}
