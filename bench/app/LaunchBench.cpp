// BRoster::Launch with a refs message until the new instance's RefsReceived
// has run, against a plain posix_spawn of the same program until its
// ReadyToRun has run (the floor: starting the process and its application).
// The probe program is the application kit tests' helper; its path is
// $HUEMARK_PROBE or ../tests/platform/app/app_probe beside this executable.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <AppDefs.h>
#include <EntryRef.h>
#include <Message.h>
#include <Roster.h>
#include <TypeDatabase.h>

extern char** environ;

namespace {

constexpr const char* kSignature = "application/x-vnd.huemark-test-probe";

std::string probe_path()
{
	if (const char* path = getenv("HUEMARK_PROBE"))
		return path;
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return "";
	self[length] = '\0';
	std::string directory(self);
	directory = directory.substr(0, directory.rfind('/'));
	return directory + "/../tests/platform/app/app_probe";
}

std::string gLog;

// Waits until the log holds `lines` lines (every probe appends one per event).
void wait_for_lines(size_t lines)
{
	for (;;) {
		struct stat st;
		if (stat(gLog.c_str(), &st) == 0) {
			FILE* file = fopen(gLog.c_str(), "r");
			size_t count = 0;
			int c;
			while ((c = fgetc(file)) != EOF)
				count += c == '\n';
			fclose(file);
			if (count >= lines)
				return;
		}
		usleep(100);
	}
}

bool prepare(benchmark::State& state)
{
	static bool ready = false;
	if (ready)
		return true;
	char dir[] = "/tmp/launchbench-XXXXXX";
	if (mkdtemp(dir) == nullptr) {
		state.SkipWithError("no temporary directory");
		return false;
	}
	// Private XDG directories: the benchmark registers the probe there and
	// never touches the user's own database.
	std::string root = dir;
	setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
	mkdir((root + "/runtime").c_str(), 0700);
	gLog = root + "/log";
	setenv("HUEMARK_TEST_LOG", gLog.c_str(), 1);
	std::string path = probe_path();
	if (access(path.c_str(), X_OK) != 0) {
		state.SkipWithError("probe program not built");
		return false;
	}
	platform::TypeDatabase::Write(kSignature, platform::TypeDatabase::kAppPath, path.data(), path.size());
	ready = true;
	return true;
}

size_t current_lines()
{
	FILE* file = fopen(gLog.c_str(), "r");
	if (file == nullptr)
		return 0;
	size_t count = 0;
	int c;
	while ((c = fgetc(file)) != EOF)
		count += c == '\n';
	fclose(file);
	return count;
}

void BM_LaunchToRefsReceived(benchmark::State& state)
{
	if (!prepare(state))
		return;
	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref(1, 2, "file");
	ref.set_directory_path("/tmp");
	refs.AddRef("refs", &ref);
	for (auto _ : state) {
		size_t before = current_lines();
		team_id team;
		if (be_roster->Launch(kSignature, &refs, &team) != B_OK) {
			state.SkipWithError("launch failed");
			return;
		}
		wait_for_lines(before + 1);  // the "refs" line comes first
		state.PauseTiming();
		wait_for_lines(before + 4);  // let it finish before the next round
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LaunchToRefsReceived)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainSpawnToReadyToRun(benchmark::State& state)
{
	if (!prepare(state))
		return;
	std::string path = probe_path();
	for (auto _ : state) {
		size_t before = current_lines();
		char* argv[] = {path.data(), nullptr};
		pid_t pid;
		if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
			state.SkipWithError("spawn failed");
			return;
		}
		wait_for_lines(before + 1);  // the "ready" line comes first
		state.PauseTiming();
		waitpid(pid, nullptr, 0);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_PlainSpawnToReadyToRun)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
