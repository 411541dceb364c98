// BApplication in real child processes (the probe programs): the order in
// which the start hooks run, registration in the type database, and quit
// signals turned into quit requests.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>

#include <Roster.h>
#include <TypeDatabase.h>

#include "ProbeHelpers.h"
#include "TestEnvironment.h"

namespace {

using platform::TypeDatabase;

TEST(ApplicationTest, ArgumentsArriveBeforeReadyToRunAndOnlyWhenGiven)
{
	test::Watchdog watchdog(60, "start order");
	test::TempDir dir;
	struct Case {
		std::vector<std::string> arguments;
		std::vector<std::string> expected;
	} cases[] = {
		{{"one", "two words"}, {"argv 3 one two words", "ready", "quit-requested", "end"}},
		{{}, {"ready", "quit-requested", "end"}},
	};
	for (const Case& c : cases) {
		std::string log = dir.file("log" + std::to_string(c.arguments.size()));
		pid_t pid = probe::start(probe::multi_path(), c.arguments, {"HUEMARK_TEST_LOG=" + log});
		ASSERT_GT(pid, 0);
		ASSERT_EQ(0, probe::wait_exit(pid));
		EXPECT_EQ(c.expected, probe::events(log, pid));
	}
}

TEST(ApplicationTest, StartRegistersSignaturePathFlagsAndIcons)
{
	test::Watchdog watchdog(60, "registration");
	test::TempDir dir;
	pid_t pid = probe::start(probe::single_path(), {}, {"HUEMARK_TEST_LOG=" + dir.file("log")});
	ASSERT_GT(pid, 0);
	ASSERT_EQ(0, probe::wait_exit(pid));

	std::vector<uint8> value;
	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature, TypeDatabase::kAppPath, &value));
	char resolved[4096];
	ASSERT_NE(nullptr, realpath(probe::single_path().c_str(), resolved));
	EXPECT_EQ(std::string(resolved), std::string(value.begin(), value.end()));

	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature, TypeDatabase::kAppFlags, &value));
	ASSERT_EQ(4u, value.size());
	int32 flags;
	memcpy(&flags, value.data(), 4);
	EXPECT_EQ(B_SINGLE_LAUNCH | B_BACKGROUND_APP, flags);

	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature, TypeDatabase::kSupportedTypes, &value));
	std::string types(value.begin(), value.end());
	EXPECT_EQ(std::string("text/plain\0application/x-vnd.huemark-test-doc\0", 46), types);

	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature, TypeDatabase::kLargeIcon, &value));
	ASSERT_EQ(1024u, value.size());
	EXPECT_EQ((33 % 255), value[33]);
	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature, TypeDatabase::kMiniIcon, &value));
	ASSERT_EQ(256u, value.size());
	EXPECT_EQ(255, value[17]);
	EXPECT_EQ(1, value[16]);
	ASSERT_EQ(B_OK, TypeDatabase::Read(probe::kSingleSignature,
		TypeDatabase::IconForTypeProperty("application/x-vnd.be-directory", true).c_str(), &value));
	EXPECT_EQ(1024u, value.size());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, TypeDatabase::Read(probe::kSingleSignature,
		TypeDatabase::IconForTypeProperty("application/x-vnd.be-directory", false).c_str(), &value));
}

TEST(ApplicationTest, QuitSignalsBecomeQuitRequests)
{
	test::Watchdog watchdog(60, "signals");
	test::TempDir dir;
	for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
		std::string log = dir.file("log" + std::to_string(signal));
		pid_t pid = probe::start(probe::multi_path(), {},
			{"HUEMARK_TEST_LOG=" + log, "HUEMARK_TEST_STAY=1"});
		ASSERT_GT(pid, 0);
		ASSERT_TRUE(probe::wait_for_event(log, "ready")) << "signal " << signal;
		ASSERT_EQ(0, kill(pid, signal));
		EXPECT_EQ(0, probe::wait_exit(pid)) << "signal " << signal << " must end Run normally";
		std::vector<std::string> want = {"ready", "quit-requested", "end"};
		EXPECT_EQ(want, probe::events(log, pid)) << "signal " << signal;
	}
}

}  // namespace
