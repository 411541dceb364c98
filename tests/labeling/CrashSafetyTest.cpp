// A labelling run stopped at every one of its file-changing system calls in
// turn (the fault injector kills the child process there), then followed by
// label, unlabel and label again: every file must end each of those runs
// exactly as it would have without the stop, as if the stopped run had
// either finished or never started for that file. So no original icon is
// lost, no tint is taken for a file's own icon and no label is left torn.
#include "AddLabel.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"

#include "EngineTestSupport.h"
#include "LabelStateSupport.h"

#include <MimeType.h>
#include <String.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using enginetest::Bytes;
using enginetest::expected_tint;
using enginetest::make_icon;
using enginetest::FileState;

const char* const kDocType = "application/x-huemark-crash";
const Bytes kTypeLarge = make_icon(32, 4);
const Bytes kTypeMini = make_icon(16, 4);
const Bytes kOwnLarge = make_icon(32, 5);
const Bytes kOwnMini = make_icon(16, 5);
const Bytes kCool = enginetest::label_bytes("Cool");

// The fixture: every state a file can be in before a run, including the
// states an earlier stopped run leaves.
struct FixtureFile {
	const char* leaf;
	FileState state;
};

std::vector<FixtureFile>
fixture()
{
	const Bytes ownTintLarge = expected_tint(kOwnLarge, LightBlue);
	const Bytes ownTintMini = expected_tint(kOwnMini, LightBlue);
	return {
		{"own", {{}, kOwnLarge, kOwnMini, {}, {}}},
		{"own-large-only", {{}, kOwnLarge, {}, {}, {}}},
		{"own-mini-only", {{}, {}, kOwnMini, {}, {}}},
		{"plain", {}},
		{"labelled-backed-up", {kCool, ownTintLarge, ownTintMini, kOwnLarge, kOwnMini}},
		{"labelled-large-backup", {kCool, ownTintLarge, expected_tint(kTypeMini, LightBlue),
			kOwnLarge, {}}},
		{"labelled-tints", {kCool, expected_tint(kTypeLarge, LightBlue),
			expected_tint(kTypeMini, LightBlue), {}, {}}},
		{"labelled-no-icons", {kCool, {}, {}, {}, {}}},
		// Labelled while its backup could not be written.
		{"labelled-users-icons", {kCool, kOwnLarge, kOwnMini, {}, {}}},
		// Left by a removal stopped after the label went: the backups are
		// copies of the icons.
		{"unlabelled-backups", {{}, kOwnLarge, kOwnMini, kOwnLarge, kOwnMini}},
	};
}

// A run of the engine: add a label (with or without tinting) or remove it.
struct EngineRun {
	const char* name;
	bool add;
	const char* label;
	bool tint;
};

const EngineRun kStoppedRuns[] = {
	{"label, tinting", true, "Hot", true},
	{"label, no tinting", true, "Hot", false},
	{"unlabel", false, nullptr, false},
};
// What follows a stopped run: label, unlabel, label again.
const EngineRun kFollowUps[] = {
	{"label Cool", true, "Cool", true},
	{"unlabel", false, nullptr, false},
	{"label Hot", true, "Hot", true},
};

std::vector<std::string>
make_fixture(const std::string& dir)
{
	std::vector<std::string> paths;
	for (const FixtureFile& f : fixture()) {
		std::string path = dir + "/" + f.leaf;
		EXPECT_TRUE(test::write_file(path, "data"));
		enginetest::set_type(path, kDocType);
		enginetest::apply_state(path, f.state);
		paths.push_back(path);
	}
	return paths;
}

void
run_here(const EngineRun& run, const std::vector<std::string>& paths)
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : paths)
		enginetest::add_ref(&refs, path);
	BMessage settings;
	BString label(run.label != nullptr ? run.label : "");
	enginetest::capture_stdout([&] {
		if (run.add)
			AddLabel(&refs, &label, run.tint, true, &settings);
		else
			RemoveLabel(&refs, true);
	});
}

FileState
state_of(const std::string& path)
{
	return {enginetest::read_attr(path, LABEL_ATTR), enginetest::read_attr(path, LARGE_ICON_ATTR),
		enginetest::read_attr(path, MINI_ICON_ATTR), enginetest::read_attr(path, LARGE_BACKUP_ATTR),
		enginetest::read_attr(path, MINI_BACKUP_ATTR)};
}

bool
same(const FileState& a, const FileState& b)
{
	return a.label == b.label && a.large == b.large && a.mini == b.mini
		&& a.backupLarge == b.backupLarge && a.backupMini == b.backupMini;
}

// Each file's state after each follow-up run (index 0: before any).
typedef std::vector<std::vector<FileState>> History;

History
follow_up(const std::vector<std::string>& paths)
{
	History history(paths.size());
	for (size_t f = 0; f < paths.size(); f++)
		history[f].push_back(state_of(paths[f]));
	for (const EngineRun& run : kFollowUps) {
		run_here(run, paths);
		for (size_t f = 0; f < paths.size(); f++)
			history[f].push_back(state_of(paths[f]));
	}
	return history;
}

// The stopped run in a child process with the injector preloaded: true when
// it was killed at call `n`, false when it finished before reaching it.
bool
run_stopped_at(const EngineRun& run, const std::vector<std::string>& paths, long n, std::string* error)
{
	std::vector<std::string> args = {LABEL_RUN};
	if (run.add) {
		args.insert(args.end(), {"add", run.label, run.tint ? "1" : "0"});
	} else {
		args.push_back("remove");
	}
	args.insert(args.end(), paths.begin(), paths.end());
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; e++) {
		if (strncmp(*e, "LD_PRELOAD=", 11) != 0 && strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
			env.push_back(*e);
	}
	env.push_back(std::string("LD_PRELOAD=") + LABEL_FAULT_SHIM);
	env.push_back("HUEMARK_FAULT_AT=" + std::to_string(n));
	// The sanitized builds load their runtime after the injector.
	const char* asan = getenv("ASAN_OPTIONS");
	env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "")
		+ (asan != nullptr && asan[0] != '\0' ? ":" : "") + "verify_asan_link_order=0");
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid;
	int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0) {
		*error = "cannot start " + args[0];
		return false;
	}
	int status = 0;
	waitpid(pid, &status, 0);
	if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
		return true;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		*error = "the run ended with status " + std::to_string(status);
	return false;
}

std::string
describe(const FileState& s)
{
	std::string text;
	const std::pair<const char*, const enginetest::Attr*> parts[] = {{"label", &s.label},
		{"large", &s.large}, {"mini", &s.mini}, {"backup", &s.backupLarge},
		{"mini backup", &s.backupMini}};
	for (const auto& part : parts)
		text += std::string(part.first) + " " + enginetest::show(*part.second) + "; ";
	return text;
}

class CrashSafetyTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::unique_ptr<BBitmap> large(enginetest::icon_bitmap(kTypeLarge));
		std::unique_ptr<BBitmap> mini(enginetest::icon_bitmap(kTypeMini));
		ASSERT_EQ(BMimeType(kDocType).SetIcon(large.get(), B_LARGE_ICON), B_OK);
		ASSERT_EQ(BMimeType(kDocType).SetIcon(mini.get(), B_MINI_ICON), B_OK);
	}
};

TEST_F(CrashSafetyTest, AStopBetweenAnyTwoCallsLosesNothing)
{
	test::Watchdog watchdog{100, "crash enumeration"};
	const std::vector<FixtureFile> files = fixture();
	for (const EngineRun& stopped : kStoppedRuns) {
		SCOPED_TRACE(stopped.name);
		// The two outcomes each file may show: the stopped run finished
		// for it, or never touched it.
		History finished, untouched;
		{
			test::TempDir dir;
			std::vector<std::string> paths = make_fixture(dir.path());
			run_here(stopped, paths);
			finished = follow_up(paths);
		}
		{
			test::TempDir dir;
			untouched = follow_up(make_fixture(dir.path()));
		}
		// The follow-ups put every file's original icons back: the
		// reference itself keeps them.
		for (size_t f = 0; f < files.size(); f++) {
			const FileState& unlabelled = untouched[f][2];
			const FileState& start = files[f].state;
			if (start.backupLarge) {
				EXPECT_EQ(unlabelled.large, start.backupLarge) << files[f].leaf;
			} else if (start.large && !start.label) {
				EXPECT_EQ(unlabelled.large, start.large) << files[f].leaf;
			}
		}

		// Files are labelled one by one, so a file's fate hangs on its own
		// state after the stop alone: each state is followed up once.
		std::vector<std::vector<FileState>> seen(files.size());
		long n = 1;
		for (;; n++) {
			ASSERT_LT(n, 1000) << "the run never finishes";
			test::TempDir dir;
			std::vector<std::string> paths = make_fixture(dir.path());
			std::string error;
			bool killed = run_stopped_at(stopped, paths, n, &error);
			ASSERT_EQ(error, "") << "at call " << n;
			std::vector<size_t> fresh;
			std::vector<std::string> freshPaths;
			for (size_t f = 0; f < files.size(); f++) {
				FileState after = state_of(paths[f]);
				bool known = false;
				for (const FileState& s : seen[f])
					known = known || same(s, after);
				if (known && killed)
					continue;
				seen[f].push_back(after);
				fresh.push_back(f);
				freshPaths.push_back(paths[f]);
			}
			History history = follow_up(freshPaths);
			for (size_t k = 0; k < fresh.size(); k++) {
				const size_t f = fresh[k];
				bool asFinished = true, asUntouched = true;
				// The state right after the stop is whatever it is; from the
				// next complete run on, it must be one of the two.
				for (size_t step = killed ? 1 : 0; step < history[k].size(); step++) {
					asFinished = asFinished && same(history[k][step], finished[f][step]);
					asUntouched = asUntouched && same(history[k][step], untouched[f][step]);
				}
				if (!killed) {
					EXPECT_TRUE(asFinished) << files[f].leaf << ": the whole run differs";
					continue;
				}
				EXPECT_TRUE(asFinished || asUntouched)
					<< files[f].leaf << " stopped at call " << n << ": after the stop "
					<< describe(history[k][0]) << "after label, unlabel, label "
					<< describe(history[k][3]) << "expected " << describe(finished[f][3]);
			}
			if (!killed)
				break;
			if (HasFailure())
				return;
		}
		EXPECT_GT(n, (long)files.size()) << "the injector saw too few calls to stop at";
		RecordProperty(std::string("stops in ") + stopped.name, (int)(n - 1));
	}
}

}  // namespace
