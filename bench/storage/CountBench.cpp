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

namespace {

constexpr int kPerDirectory = 1000;

double now_ms()
{
	return std::chrono::duration<double, std::milli>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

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
	std::string root = base + "/volume-" + std::to_string(entries);
	mkdir(root.c_str(), 0755);
	std::string options = "size=2g,nr_inodes=" + std::to_string(entries * 2 + 1000);
	if (mount("tmpfs", root.c_str(), "tmpfs", 0, options.c_str()) != 0) {
		perror("mount");
		return;
	}
	int32 device = dev_for_path(root.c_str());
	if (fs_create_index(device, "META:label", B_STRING_TYPE, 0) != B_OK
		|| !build_tree(root, entries)) {
		fprintf(stderr, "could not build the tree of %d entries\n", entries);
		umount2(root.c_str(), MNT_DETACH);
		return;
	}
	long rssBefore = rss_kb();
	double passStart = now_ms();
	long rssPass = 0;
	{
		platform::IndexCounter counter(device, "META:label");
		bool watching = counter.WaitUntilWatching(600000000);
		double passMs = now_ms() - passStart;
		rssPass = rss_kb();
		std::vector<double> walk, watched, verified;
		long walkFound = 0, watchedFound = 0, verifiedFound = 0;
		for (int r = 0; r < rounds && watching; r++) {
			double t = now_ms();
			walkFound = bench::walk_and_read(root);
			walk.push_back(now_ms() - t);
			t = now_ms();
			int64 count = -1;
			counter.Count(&count);
			watched.push_back(now_ms() - t);
			watchedFound = static_cast<long>(count);
			t = now_ms();
			verifiedFound = test::count_query(device, "'META:label'='*'");
			verified.push_back(now_ms() - t);
		}
		long rssAfter = rss_kb();
		if (!watching) {
			printf("%9d  the watcher never trusted the index\n", entries);
		} else {
			double w = median(walk), c = median(watched), v = median(verified);
			printf("%9d  %10.3f  %10.3f  %10.1f  %9.1f×  %8.1f×  %9.1f  %7ld %7ld %7ld  %s\n",
				entries, c, v, w, w / c, w / v, passMs, rssBefore, rssPass, rssAfter,
				watchedFound == walkFound && verifiedFound == walkFound ? "equal" : "DIFFER");
			if (watchedFound != walkFound || verifiedFound != walkFound)
				printf("           walk %ld, watched %ld, verified %ld\n", walkFound,
					watchedFound, verifiedFound);
		}
		fflush(stdout);
	}
	umount2(root.c_str(), MNT_DETACH);
	rmdir(root.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
	int rounds = 5;
	std::vector<int> sizes;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
			rounds = atoi(argv[++i]);
		else
			sizes.push_back(atoi(argv[i]));
	}
	if (sizes.empty())
		sizes = {1000, 10000, 100000, 1000000};
	if (geteuid() != 0) {
		fprintf(stderr, "bench_CountBench: needs root to mount its tmpfs volumes\n");
		return 1;
	}
	char scratch[] = "/tmp/huemark-countbench-XXXXXX";
	if (mkdtemp(scratch) == nullptr)
		return 1;
	std::string base = scratch;
	// The index databases live in the user's data folder: keep them here.
	std::string data = base + "/data";
	mkdir(data.c_str(), 0700);
	setenv("XDG_DATA_HOME", data.c_str(), 1);
	printf("  entries  watched ms  verified ms  walk ms   walk/watched  walk/verified  pass ms"
		"  RSS kB: start pass end  count\n");
	for (int entries : sizes)
		run(base, entries, rounds);
	std::string cleanup = "rm -rf '" + base + "'";
	return system(cleanup.c_str()) == 0 ? 0 : 1;
}
