// Labelling plain text files (named *.txt, so their type comes from the
// shared MIME globs and the type database is asked) with tinting on (each gets the label and a tinted
// copy of the generic icon) against the floor of the same work: the six
// system calls it needs per file (the label's size and write, the icon's
// size, the two icon writes, the modification time) made straight on the
// paths. A second floor adds the three writes the label's mirror into the
// tag list needs on such a file (the record of our tag, the list, and the
// types record that keeps the list a string), which the first knows nothing
// of. All run in one process, alternating, on fresh files each round, and
// the medians' ratios are printed per batch size, so the machine's load
// weighs on all alike.
//
// Memory: "engine KB" is the most the resident set grew during the engine's
// run over what it was with the refs message built (the peak is reset with
// /proc/self/clear_refs before the run), the largest of the rounds; "maxrss
// KB" the process's peak so far, refs, paths and all.
// Usage: bench_LabelFloorRatioBench [--dir DIR] [--rounds R] [--ours-only] [N...]
//   (default: a folder under /dev/shm, 5 rounds, N = 1000 10000 50000)
#include "AddLabel.h"
#include "QuietStdout.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <String.h>
#include <StdoutBuffering.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string gRoot;
int gBatch = 0;

std::string
make_files(int count, std::vector<std::string>* paths)
{
	std::string dir = gRoot + "/b" + std::to_string(gBatch++);
	mkdir(dir.c_str(), 0755);
	paths->clear();
	for (int i = 0; i < count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "/f%06d.txt", i);
		paths->push_back(dir + leaf);
		int fd = open(paths->back().c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
		if (fd < 0) {
			perror("open");
			exit(1);
		}
		close(fd);
	}
	return dir;
}

void
remove_files(const std::string& dir, const std::vector<std::string>& paths)
{
	for (const std::string& path : paths)
		unlink(path.c_str());
	rmdir(dir.c_str());
}

double
seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A "VmXXX:" line of /proc/self/status, in KB; -1 when it can't be read.
long
status_kb(const char* key)
{
	FILE* status = fopen("/proc/self/status", "r");
	if (status == nullptr)
		return -1;
	char line[256];
	long value = -1;
	size_t length = strlen(key);
	while (fgets(line, sizeof(line), status) != nullptr) {
		if (strncmp(line, key, length) == 0) {
			value = atol(line + length);
			break;
		}
	}
	fclose(status);
	return value;
}

// Sets the peak resident set (VmHWM) back to the current one.
bool
reset_peak_rss()
{
	int fd = open("/proc/self/clear_refs", O_WRONLY);
	if (fd < 0)
		return false;
	bool done = write(fd, "5", 1) == 1;
	close(fd);
	return done;
}

long gEngineGrowthKb = LONG_MIN;

// Our engine over `count` fresh files: microseconds per file.
double
ours(int count)
{
	std::vector<std::string> paths;
	std::string dir = make_files(count, &paths);
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : paths) {
		entry_ref ref;
		if (get_ref_for_path(path.c_str(), &ref) != B_OK)
			abort();
		refs.AddRef("refs", &ref);
	}
	BMessage settings;
	BString label("Hot");
	double elapsed;
	{
		bench::QuietStdout quiet;
		bool peakReset = reset_peak_rss();
		long before = status_kb("VmRSS:");
		auto start = std::chrono::steady_clock::now();
		AddLabel(&refs, &label, true, true, &settings);
		fflush(stdout);
		elapsed = seconds_since(start);
		long peak = status_kb("VmHWM:");
		if (peakReset && before >= 0 && peak >= 0)
			gEngineGrowthKb = std::max(gEngineGrowthKb, peak - before);
	}
	remove_files(dir, paths);
	return elapsed * 1e6 / count;
}

// The same work as bare system calls: microseconds per file. With `tags`,
// also the writes of the tag mirror on a file without tags.
double
floor_calls(int count, bool tags)
{
	std::vector<std::string> paths;
	std::string dir = make_files(count, &paths);
	std::vector<unsigned char> large(1024, 7), mini(256, 9);
	auto start = std::chrono::steady_clock::now();
	for (const std::string& path : paths) {
		const char* p = path.c_str();
		getxattr(p, "user.META:label", nullptr, 0);
		setxattr(p, "user.META:label", "Hot", 4, 0);
		if (getxattr(p, "user.BEOS:L:STD_ICON", nullptr, 0) >= 0)
			abort();
		large[0] = (unsigned char)p[strlen(p) - 1];
		setxattr(p, "user.BEOS:L:STD_ICON", large.data(), large.size(), 0);
		setxattr(p, "user.BEOS:M:STD_ICON", mini.data(), mini.size(), 0);
		struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr), 0}};
		utimensat(AT_FDCWD, p, times, 0);
		if (tags) {
			setxattr(p, "user.HUEMARK:XDG_TAG", "Hot", 4, 0);
			setxattr(p, "user.xdg.tags", "Hot", 3, 0);
			// The storage kit's types record of a file with one entry is
			// 31 bytes.
			setxattr(p, "user.huemark.types", large.data(), 31, 0);
		}
	}
	double elapsed = seconds_since(start);
	remove_files(dir, paths);
	return elapsed * 1e6 / count;
}

double
median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

long
max_rss_kb()
{
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss;
}

}  // namespace

int
main(int argc, char** argv)
{
	std::string base = "/dev/shm";
	int rounds = 5;
	bool oursOnly = false;
	std::vector<int> sizes;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
			base = argv[++i];
		else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
			rounds = std::max(1, atoi(argv[++i]));
		else if (strcmp(argv[i], "--ours-only") == 0)
			oursOnly = true;
		else
			sizes.push_back(atoi(argv[i]));
	}
	if (sizes.empty())
		sizes = {1000, 10000, 50000};
	// The programs' own standard-output policy, so the engine's trace costs
	// here what it costs there.
	platform::set_stdout_buffering();
	gRoot = base + "/huemark-labelratio-XXXXXX";
	if (mkdtemp(gRoot.data()) == nullptr) {
		perror("mkdtemp");
		return 1;
	}

	if (oursOnly) {
		for (int count : sizes) {
			gEngineGrowthKb = LONG_MIN;
			double perFile = ours(count);
			fprintf(stderr, "ours %d files: %.2f us/file, engine %ld KB\n", count, perFile,
				gEngineGrowthKb);
		}
		rmdir(gRoot.c_str());
		return 0;
	}
	printf("%-8s %10s %11s %7s %13s %7s %10s %10s\n", "files", "ours us/f", "floor us/f",
		"ratio", "+tags us/f", "ratio", "engine KB", "maxrss KB");
	for (int count : sizes) {
		std::vector<double> a, b, c;
		gEngineGrowthKb = LONG_MIN;
		for (int r = 0; r < rounds; r++) {
			a.push_back(ours(count));
			b.push_back(floor_calls(count, false));
			c.push_back(floor_calls(count, true));
		}
		double o = median(a), f = median(b), t = median(c);
		printf("%-8d %10.2f %11.2f %6.2fx %13.2f %6.2fx %10ld %10ld\n", count, o, f, o / f, t,
			o / t, gEngineGrowthKb, max_rss_kb());
		fflush(stdout);
	}
	rmdir(gRoot.c_str());
	return 0;
}
