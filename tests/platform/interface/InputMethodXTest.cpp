// Input methods on X: a real input-method server (ibus with its XIM front
// end, on an X server of the test's own) and a text field in a child
// program started under a UTF-8 character type. A key the input method
// passes on is typed as usual; text the input method commits arrives whole
// and in UTF-8, also when it is longer than the first lookup buffer (the
// XBufferOverflow retry). The commit comes from a compose sequence of
// ibus's own compose file, which Xlib's built-in compose does not read, so
// the text can only have come through the server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ChildLines.h"
#include "PrivateSessionBus.h"
#include "PrivateX.h"
#include "TestEnvironment.h"

namespace {

// 85 bytes: more than the first buffer of 64 takes.
const char* const kCommitted =
	"Huemark \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\xa9\xe3\x83\x99\xe3\x83\xab"
	"\xe3\x80\x81\xe3\x81\xa8\xe3\x81\xa6\xe3\x82\x82\xe9\x95\xb7\xe3\x81\x84\xe5\x90\x8d\xe5\x89"
	"\x8d\xe3\x81\xa7\xe3\x81\x99 \xf0\x9f\x94\xa5\xf0\x9f\x94\xa5\xf0\x9f\x94\xa5 Tr\xc3\xa8s urgent";

class InputMethodXTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!x.IsPrivate())
			GTEST_SKIP() << "needs an Xvfb of its own (xvfb)";
		if (access("/usr/bin/ibus-daemon", X_OK) != 0)
			GTEST_SKIP() << "ibus is not installed (its XIM server is the input method used)";
		std::string config = getenv("XDG_CONFIG_HOME");
		ASSERT_EQ(mkdir((config + "/ibus").c_str(), 0700), 0);
		ASSERT_TRUE(test::write_file(config + "/ibus/Compose",
			std::string("<Multi_key> <h> <m> : \"") + kCommitted + "\"\n"));
		// No settings service, panel or accessibility bus: only the daemon,
		// its XIM front end and the plain keyboard engine.
		setenv("GSETTINGS_BACKEND", "memory", 1);
		setenv("NO_AT_BRIDGE", "1", 1);
		daemon = std::make_unique<test::ChildLines>(std::vector<std::string>{"ibus-daemon",
			"--xim", "--single", "--panel=disable", "--emoji-extension=disable",
			"--config=disable"});
		ASSERT_TRUE(daemon->Started());
		// Up once it takes an engine and its XIM server is announced.
		ASSERT_TRUE(test::wait_for([] {
			return test::run_quiet({"ibus", "engine", "xkb:us::eng"}) == 0;
		})) << "ibus-daemon did not start";
		ASSERT_TRUE(test::wait_for([] {
			return test::command_output("xprop -root XIM_SERVERS 2>/dev/null").find("@server=ibus")
				!= std::string::npos;
		})) << "ibus announced no XIM server";
	}
	void TearDown() override
	{
		if (daemon != nullptr)
			daemon->Terminate();
		unsetenv("GSETTINGS_BACKEND");
		unsetenv("NO_AT_BRIDGE");
	}

	test::Watchdog watchdog{90, "InputMethodXTest"};
	test::PrivateX x;
	// ibus's portal wants a session bus; without one D-Bus would start a
	// bus of its own that outlives the test.
	test::PrivateSessionBus bus;
	std::unique_ptr<test::ChildLines> daemon;
};

}  // namespace

TEST_F(InputMethodXTest, CommittedTextArrivesWholeInUtf8)
{
	test::ChildLines field({"env", "-u", "LC_ALL", "-u", "LC_CTYPE", "LANG=C.UTF-8",
		"XMODIFIERS=@im=ibus", test::binary_path("tests/platform/interface/text_window"), "x"});
	ASSERT_TRUE(field.Started());
	ASSERT_EQ(field.ReadLine(), "ready");
	ASSERT_TRUE(test::wait_for([] {
		return test::command_output("xdotool search --name '^Text probe$'") != "";
	}));
	ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", "300", "125", "click", "1"}), 0);
	ASSERT_EQ(test::run_quiet({"xdotool", "key", "a"}), 0);
	EXPECT_EQ(field.ReadUntil("text"), "text xa");
	ASSERT_EQ(test::run_quiet({"xdotool", "key", "Multi_key", "h", "m"}), 0);
	EXPECT_EQ(field.ReadUntil("text"), std::string("text xa") + kCommitted);
}
