// What reading a query's results holds, at 1k, 10k, 100k and 1M labelled
// files (1,000 a folder, every one labelled through the platform) on a tmpfs
// of its own (root needed). Side by side in one run, round by round: the
// query "'META:label'='*'" read to its end, and the index's entries
// gathered into one list (what a query held before it read the index a
// slice at a time). For each: the most heap in use above what it
// was before (mallinfo2, sampled every 256 results) and the time; and the
// floor for the time, a walk reading each file's label with lgetxattr.
//
// Run: bench_QueryMemoryBench [--rounds R] [N...]   (N defaults to 1000 10000 100000 1000000)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FsInfo.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "../../platform/storage/IndexRegistry.h"
#include "../../platform/storage/IndexStore.h"
#include "../../platform/storage/IndexWriteBatch.h"
#include "LabelFloors.h"
#include "TmpfsVolumes.h"

namespace {

constexpr int kPerDirectory = 1000;

long heap_in_use()
{
	struct mallinfo2 info = mallinfo2();
	return static_cast<long>(info.uordblks + info.hblkhd);
}

// Folders of 999 files each, every file labelled through the platform, the
// index's refreshes batched as a reindex batches them.
bool build_tree(const std::string& root, int files, int32 device)
{
	platform::IndexWriteBatch batch(device);
	int made = 0;
	for (int d = 0; made < files; d++) {
		std::string directory = root + "/d" + std::to_string(d);
		if (mkdir(directory.c_str(), 0755) != 0)
			return false;
		int folder = open(directory.c_str(), O_DIRECTORY | O_RDONLY);
		for (int f = 0; f < kPerDirectory && made < files; f++, made++) {
			std::string name = "f" + std::to_string(f);
			int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT, 0644);
			if (fd < 0)
				return false;
			close(fd);
			BNode node((directory + "/" + name).c_str());
			if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
				return false;
			batch.Tick();
		}
		close(folder);
	}
	return true;
}

struct Reading {
	long results = 0;
	long peak = 0;  // bytes above the heap in use before
	double ms = 0;
};

Reading read_query(int32 device)
{
	Reading reading;
	long before = heap_in_use();
	double start = bench::now_ms();
	{
		BVolume volume(device);
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate("'META:label'='*'");
		if (query.Fetch() != B_OK)
			return reading;
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK) {
			if (reading.results++ % 256 == 0)
				reading.peak = std::max(reading.peak, heap_in_use() - before);
		}
		reading.peak = std::max(reading.peak, heap_in_use() - before);
	}
	reading.ms = bench::now_ms() - start;
	return reading;
}

Reading read_whole_index(int32 device)
{
	Reading reading;
	long before = heap_in_use();
	double start = bench::now_ms();
	{
		platform::VolumeIndexFiles files;
		platform::IndexStore store;
		platform::IndexDefinition index;
		if (platform::IndexRegistry::Shared().FilesFor(device, &files) != B_OK
			|| store.Open(files.database, false) != B_OK
			|| store.Find("META:label", &index) != B_OK)
			return reading;
		// Every entry gathered into one list, as a query's Fetch did.
		std::vector<platform::IndexEntry> entries, slice;
		std::optional<int64> after;
		while (store.EntriesAfter(index.id, after, 512, &slice) == B_OK && !slice.empty()) {
			after = slice.back().node;
			entries.insert(entries.end(), slice.begin(), slice.end());
		}
		reading.results = static_cast<long>(entries.size());
		reading.peak = heap_in_use() - before;
	}
	reading.ms = bench::now_ms() - start;
	return reading;
}

void run(const std::string& base, int files, int rounds)
{
	bench::TmpfsVolume volume(base, files, files * 2L + 1000, "4g");
	if (!volume.Mounted())
		return;
	const std::string& root = volume.Root();
	int32 device = volume.Device();
	double buildStart = bench::now_ms();
	if (fs_create_index(device, "META:label", B_STRING_TYPE, 0) != B_OK
		|| !build_tree(root, files, device)) {
		fprintf(stderr, "could not build the tree of %d files\n", files);
		return;
	}
	double buildMs = bench::now_ms() - buildStart;
	std::vector<double> queryMs, wholeMs, walkMs;
	long queryPeak = 0, wholePeak = 0, queryFound = 0, wholeFound = 0, walkFound = 0;
	for (int r = 0; r < rounds; r++) {
		Reading query = read_query(device);
		queryMs.push_back(query.ms);
		queryPeak = std::max(queryPeak, query.peak);
		queryFound = query.results;
		Reading whole = read_whole_index(device);
		wholeMs.push_back(whole.ms);
		wholePeak = std::max(wholePeak, whole.peak);
		wholeFound = whole.results;
		double t = bench::now_ms();
		walkFound = bench::walk_and_read(root);
		walkMs.push_back(bench::now_ms() - t);
	}
	double q = bench::median(queryMs), w = bench::median(wholeMs), f = bench::median(walkMs);
	printf("%9d  %9.1f  %9.1f  %9.1f  %6.2f×  %10.1f  %10.1f  %7.1f×  %8.0f  %s\n", files, q, w,
		f, q / f, queryPeak / 1024.0, wholePeak / 1024.0,
		static_cast<double>(wholePeak) / std::max(queryPeak, 1L), buildMs,
		queryFound == files && wholeFound == files && walkFound == files ? "all found"
																		  : "MISSING");
	fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
	bench::SizesAndRounds run_of = bench::parse_sizes(argc, argv, 3);
	if (geteuid() != 0) {
		fprintf(stderr, "bench_QueryMemoryBench: needs root to mount its tmpfs volumes\n");
		return 1;
	}
	bench::ScratchFolder scratch("huemark-querymemory");
	if (!scratch.Made())
		return 1;
	printf("    files   query ms  whole ms   walk ms  query/walk  query peak KB  whole peak KB"
		"  whole/query  build ms\n");
	for (int files : run_of.sizes)
		run(scratch.Path(), files, run_of.rounds);
	return 0;
}
