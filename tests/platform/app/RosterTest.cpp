// BRoster::Launch on the probe programs: refs and arguments reach a new
// instance before ReadyToRun, failures return a status, single launch hands
// over to the running instance, the browser signature runs the configured
// program, and process_refs is exported and launches a new instance.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdio>
#include <cstdlib>

#include <AppDefs.h>
#include <EntryRef.h>
#include <FileDescriptor.h>
#include <LaunchChannel.h>
#include <Message.h>
#include <Roster.h>
#include <TypeDatabase.h>

#include "ProbeHelpers.h"
#include "TestEnvironment.h"

namespace {

using platform::TypeDatabase;

entry_ref ref_for(const std::string& directory, const std::string& leaf)
{
	struct stat st;
	EXPECT_EQ(0, stat(directory.c_str(), &st));
	entry_ref ref(device_id_from_linux(st.st_dev), (int64)st.st_ino, leaf.c_str());
	ref.set_directory_path(directory.c_str());
	return ref;
}

// Registers a probe the way every start does: by running it once.
void register_probe(const std::string& program, const std::string& log)
{
	pid_t pid = probe::start(program, {}, {"HUEMARK_TEST_LOG=" + log + ".register"});
	ASSERT_GT(pid, 0);
	ASSERT_EQ(0, probe::wait_exit(pid));
}

bool wait_until_gone(pid_t pid, int seconds = 15)
{
	bigtime_t deadline = system_time() + seconds * 1000000LL;
	while (system_time() < deadline) {
		if (kill(pid, 0) != 0)
			return true;
		snooze(10000);
	}
	return false;
}

TEST(RosterTest, LaunchDeliversRefsOrArgumentsBeforeReadyToRun)
{
	test::Watchdog watchdog(60, "launch");
	test::TempDir dir;
	std::string log = dir.file("log");
	register_probe(probe::multi_path(), log);
	setenv("HUEMARK_TEST_LOG", log.c_str(), 1);
	ASSERT_TRUE(test::write_file(dir.file("a"), "a"));

	BMessage refs(B_REFS_RECEIVED);
	entry_ref a = ref_for(dir.path(), "a");
	entry_ref b = ref_for(dir.path(), "b c");
	refs.AddRef("refs", &a);
	refs.AddRef("refs", &b);
	team_id team = -1;
	ASSERT_EQ(B_OK, be_roster->Launch(probe::kMultiSignature, &refs, &team));
	ASSERT_GT(team, 0);
	ASSERT_TRUE(wait_until_gone(team));
	std::vector<std::string> want = {
		"refs " + dir.path() + "/a " + dir.path() + "/b c", "ready", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, team));

	BMessage other('cust');
	ASSERT_EQ(B_OK, be_roster->Launch(probe::kMultiSignature, &other, &team));
	ASSERT_TRUE(wait_until_gone(team));
	want = {"message cust", "ready", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, team));

	const char* args[] = {"x", "--y"};
	ASSERT_EQ(B_OK, be_roster->Launch(probe::kMultiSignature, 2, args, &team));
	ASSERT_TRUE(wait_until_gone(team));
	want = {"argv 3 x --y", "ready", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, team));
}

TEST(RosterTest, LaunchThatCannotBeDoneReturnsAStatus)
{
	test::Watchdog watchdog(60, "launch failures");
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("not-executable"), "#!/bin/sh\n"));
	const char* plain = "application/x-vnd.huemark-test-plain";
	ASSERT_EQ(B_OK, TypeDatabase::Write(plain, TypeDatabase::kAppPath, dir.file("not-executable").data(),
		dir.file("not-executable").size()));
	const char* missing = "application/x-vnd.huemark-test-missing";
	ASSERT_EQ(B_OK, TypeDatabase::Write(missing, TypeDatabase::kAppPath, dir.file("gone").data(),
		dir.file("gone").size()));
	struct Case {
		const char* signature;
		status_t expected;
	} cases[] = {
		{"not a signature", B_BAD_VALUE},
		{"application/x-vnd.huemark-test-unregistered", B_LAUNCH_FAILED_APP_NOT_FOUND},
		{missing, B_LAUNCH_FAILED_APP_NOT_FOUND},
		{plain, B_LAUNCH_FAILED_EXECUTABLE},
	};
	for (const Case& c : cases) {
		BMessage refs(B_REFS_RECEIVED);
		EXPECT_EQ(c.expected, be_roster->Launch(c.signature, &refs)) << c.signature;
		const char* args[] = {"x"};
		EXPECT_EQ(c.expected, be_roster->Launch(c.signature, 1, args)) << c.signature;
	}
	EXPECT_EQ(B_BAD_VALUE, be_roster->Launch(nullptr, (BMessage*)nullptr));
}

TEST(RosterTest, BrowserSignatureRunsTheConfiguredProgramWithTheUrl)
{
	test::Watchdog watchdog(60, "browser");
	test::TempDir dir;
	std::string log = dir.file("log");
	setenv("HUEMARK_TEST_LOG", log.c_str(), 1);
	std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/huemark-platform";
	ASSERT_EQ(0, system(("mkdir -p '" + config + "'").c_str()));
	ASSERT_TRUE(test::write_file(config + "/browser", probe::multi_path() + "\n"));
	// A URL with shell metacharacters must arrive as one plain argument.
	const char* url = "http://example.org/a?b=1&c=$(touch x);d";
	team_id team = -1;
	ASSERT_EQ(B_OK, be_roster->Launch(B_WEB_BROWSER_SIGNATURE, 1, &url, &team));
	ASSERT_TRUE(wait_until_gone(team));
	std::vector<std::string> want = {std::string("argv 2 ") + url, "ready", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, team));
}

TEST(RosterTest, SingleLaunchHandsOverToTheRunningInstance)
{
	test::Watchdog watchdog(90, "single launch");
	test::TempDir dir;
	std::string log = dir.file("log");
	setenv("HUEMARK_TEST_LOG", log.c_str(), 1);
	EXPECT_FALSE(be_roster->IsRunning(probe::kSingleSignature));
	pid_t first = probe::start(probe::single_path(), {}, {"HUEMARK_TEST_STAY=1"});
	ASSERT_GT(first, 0);
	ASSERT_TRUE(probe::wait_for_event(log, "ready"));
	EXPECT_TRUE(be_roster->IsRunning(probe::kSingleSignature));

	// From a shell: the second process hands its arguments over, exits 0.
	pid_t second = probe::start(probe::single_path(), {"second"});
	ASSERT_GT(second, 0);
	EXPECT_EQ(0, probe::wait_exit(second));
	EXPECT_TRUE(probe::events(log, second).empty()) << "the second start ran hooks of its own";
	ASSERT_TRUE(probe::wait_for_event(log, "argv 2 second"));

	// Through the roster: no process starts, the running one gets it.
	ASSERT_TRUE(test::write_file(dir.file("f"), "f"));
	BMessage refs(B_REFS_RECEIVED);
	entry_ref f = ref_for(dir.path(), "f");
	refs.AddRef("refs", &f);
	team_id team = -1;
	EXPECT_EQ(B_ALREADY_RUNNING, be_roster->Launch(probe::kSingleSignature, &refs, &team));
	EXPECT_EQ(first, team);
	pid_t from = -1;
	ASSERT_TRUE(probe::wait_for_event(log, "refs " + dir.path() + "/f", 15, &from));
	EXPECT_EQ(first, from);
	const char* args[] = {"third"};
	EXPECT_EQ(B_ALREADY_RUNNING, be_roster->Launch(probe::kSingleSignature, 1, args, &team));
	ASSERT_TRUE(probe::wait_for_event(log, "argv 2 third"));

	ASSERT_EQ(0, kill(first, SIGTERM));
	EXPECT_EQ(0, probe::wait_exit(first));
	std::vector<std::string> want = {"ready", "argv 2 second", "refs " + dir.path() + "/f",
		"argv 2 third", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, first));

	// With the instance gone, a launch starts a new one.
	EXPECT_FALSE(be_roster->IsRunning(probe::kSingleSignature));
	ASSERT_EQ(B_OK, be_roster->Launch(probe::kSingleSignature, &refs, &team));
	EXPECT_NE(first, team);
	ASSERT_TRUE(wait_until_gone(team));
	want = {"refs " + dir.path() + "/f", "ready", "quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, team));
}

TEST(RosterTest, ProcessRefsIsExportedAndLaunchesANewInstance)
{
	test::Watchdog watchdog(60, "process_refs");
	test::TempDir dir;
	std::string log = dir.file("log");
	register_probe(probe::multi_path(), log);

	FILE* nm = popen(("nm -D --defined-only '" + probe::multi_path() + "'").c_str(), "r");
	ASSERT_NE(nullptr, nm);
	char line[512];
	bool exported = false;
	while (fgets(line, sizeof(line), nm) != nullptr) {
		std::string text(line);
		if (text.size() > 16 && text.find(" T process_refs\n") != std::string::npos)
			exported = true;
	}
	pclose(nm);
	EXPECT_TRUE(exported) << "process_refs missing from the dynamic symbol table under its plain name";

	ASSERT_TRUE(test::write_file(dir.file("picked"), "x"));
	pid_t host = probe::start(probe::multi_path(), {"--host", dir.file("picked")},
		{"HUEMARK_TEST_LOG=" + log});
	ASSERT_GT(host, 0);
	ASSERT_EQ(0, probe::wait_exit(host));
	EXPECT_EQ(std::vector<std::string>{"host-called"}, probe::events(log, host));
	pid_t launched = -1;
	ASSERT_TRUE(probe::wait_for_event(log, "refs " + dir.file("picked"), 15, &launched));
	EXPECT_NE(host, launched);
	ASSERT_TRUE(probe::wait_for_event(log, "end"));
}

}  // namespace

namespace {

// Connects to the running instance's launch socket and sends `bytes`; the
// connection stays open (and silent after that) until the object goes.
class SlowSender {
public:
	explicit SlowSender(const std::string& bytes)
	{
		std::string directory;
		EXPECT_EQ(platform::LaunchChannel::RuntimeDirectory(&directory), B_OK);
		std::string path = directory + "/"
			+ platform::LaunchChannel::FileStem(probe::kSingleSignature) + ".sock";
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
		fFD.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
		fConnected = fFD && connect(fFD.Get(), (sockaddr*)&address, sizeof(address)) == 0;
		if (fConnected)
			Send(bytes);
	}
	bool Connected() const { return fConnected; }
	bool Send(const std::string& bytes)
	{
		return send(fFD.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
	}
	// The receiver's one-byte answer; waits for it.
	char Acknowledgement()
	{
		char ack = 0;
		return recv(fFD.Get(), &ack, 1, 0) == 1 ? ack : 0;
	}

private:
	platform::FileDescriptor fFD;
	bool fConnected = false;
};

std::string hand_over_packet(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::string packet = "HMLM";
	for (int i = 0; i < 4; i++)
		packet += (char)((uint32)size >> (8 * i));
	std::string body((size_t)size, '\0');
	EXPECT_EQ(message.Flatten(body.data(), size), B_OK);
	return packet + body;
}

TEST(RosterTest, SendersThatAreSlowOrSilentDoNotHoldUpAnotherStartsHandOver)
{
	test::Watchdog watchdog(90, "slow senders");
	test::TempDir dir;
	std::string log = dir.file("log");
	setenv("HUEMARK_TEST_LOG", log.c_str(), 1);
	pid_t first = probe::start(probe::single_path(), {}, {"HUEMARK_TEST_STAY=1"});
	ASSERT_GT(first, 0);
	ASSERT_TRUE(probe::wait_for_event(log, "ready"));

	// One sender stops inside the header, another halfway through its body.
	SlowSender silent("HM");
	ASSERT_TRUE(silent.Connected());
	BMessage slowArgv(B_ARGV_RECEIVED);
	slowArgv.AddInt32("argc", 2);
	slowArgv.AddString("argv", probe::single_path().c_str());
	slowArgv.AddString("argv", "slow");
	slowArgv.AddString("cwd", dir.path().c_str());
	std::string packet = hand_over_packet(slowArgv);
	size_t half = packet.size() / 2;
	SlowSender slow(packet.substr(0, half));
	ASSERT_TRUE(slow.Connected());

	// A second start hands its files over meanwhile, and ends.
	ASSERT_TRUE(test::write_file(dir.file("f"), "f"));
	pid_t second = probe::start(probe::single_path(), {dir.file("f")});
	ASSERT_GT(second, 0);
	EXPECT_EQ(0, probe::wait_exit(second));
	EXPECT_TRUE(probe::events(log, second).empty()) << "the second start ran as an instance";
	pid_t from = -1;
	ASSERT_TRUE(probe::wait_for_event(log, "argv 2 " + dir.file("f"), 15, &from));
	EXPECT_EQ(first, from);

	// The slow sender's bytes were kept: the rest completes its message.
	ASSERT_TRUE(slow.Send(packet.substr(half)));
	EXPECT_EQ(slow.Acknowledgement(), 'K');
	ASSERT_TRUE(probe::wait_for_event(log, "argv 2 slow", 15, &from));
	EXPECT_EQ(first, from);

	ASSERT_EQ(0, kill(first, SIGTERM));
	EXPECT_EQ(0, probe::wait_exit(first));
	std::vector<std::string> want = {"ready", "argv 2 " + dir.file("f"), "argv 2 slow",
		"quit-requested", "end"};
	EXPECT_EQ(want, probe::events(log, first));
}

}  // namespace
