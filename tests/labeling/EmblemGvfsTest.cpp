// The emblems in real GVfs metadata: a private D-Bus session with the GVfs
// metadata daemon it starts on demand, the real engine labelling files, and
// the emblems read back by another program (gio info). A user's own emblem
// stays through labelling, relabelling and removal.
#include "AddLabel.h"
#include "EmblemArt.h"
#include "RemoveLabel.h"

#include "EngineTestSupport.h"

#include <PrivateSessionBus.h>
#include <String.h>

#include <sstream>
#include <string>
#include <vector>

#include <sys/xattr.h>

namespace {

typedef std::vector<std::string> List;

const char* kMetadataDaemon = "/usr/libexec/gvfsd-metadata";

// The emblems another process reads for `path`, through GIO as the file
// managers do; "gio info" prints them as "[a, b]".
List
emblems_of(const std::string& path)
{
	std::string out = test::command_output("gio info -a metadata::emblems '" + path + "'");
	const std::string key = "metadata::emblems: [";
	size_t at = out.find(key);
	if (at == std::string::npos)
		return {};
	size_t end = out.find(']', at);
	List list;
	std::stringstream items(out.substr(at + key.size(), end - at - key.size()));
	std::string item;
	while (std::getline(items, item, ',')) {
		size_t first = item.find_first_not_of(' ');
		if (first != std::string::npos)
			list.push_back(item.substr(first));
	}
	return list;
}

// GIO keeps the session bus (and the VFS) it first met for the life of the
// process: each case that brings a bus of its own needs a process of its
// own, as ctest runs them. True for the first such case of the process.
bool first_bus_of_this_process()
{
	static bool sUsed = false;
	bool first = !sUsed;
	sUsed = true;
	return first;
}

class EmblemGvfsTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (access(kMetadataDaemon, X_OK) != 0 || access("/usr/bin/gio", X_OK) != 0)
			GTEST_SKIP() << "needs the GVfs metadata daemon and gio (gvfs-daemons, libglib2.0-bin)";
		if (!first_bus_of_this_process())
			GTEST_SKIP() << "one case per process: GIO stays on the first private bus";
		fBus = std::make_unique<test::PrivateSessionBus>();
		if (fBus->Address().empty())
			GTEST_SKIP() << "dbus-daemon did not start a session bus";
		// The daemon answers through the bus: a first write from another
		// program shows that it can be started here.
		std::string probe = fDir.file("probe");
		ASSERT_TRUE(test::write_file(probe, "x"));
		int code = -1;
		test::command_output("gio set -t stringv '" + probe + "' metadata::emblems probe 2>&1",
			&code);
		if (code != 0 || emblems_of(probe) != List{"probe"})
			GTEST_SKIP() << "the GVfs metadata daemon did not start on the private bus";
	}

	std::string MakeFile(const std::string& leaf)
	{
		std::string path = fDir.file(leaf);
		EXPECT_TRUE(test::write_file(path, "x"));
		return path;
	}

	std::string Run(const std::vector<std::string>& paths, const char* label)
	{
		BMessage refs(B_REFS_RECEIVED);
		for (const std::string& path : paths)
			enginetest::add_ref(&refs, path);
		BMessage settings;
		BString name(label != nullptr ? label : "");
		testing::internal::CaptureStderr();
		std::string trace = enginetest::capture_stdout([&] {
			if (label != nullptr)
				AddLabel(&refs, &name, false, false, &settings);
			else
				RemoveLabel(&refs, false);
		});
		fStderr += testing::internal::GetCapturedStderr();
		return trace;
	}

	test::Watchdog fWatchdog{60, "EmblemGvfsTest"};
	test::TempDir fDir;
	std::unique_ptr<test::PrivateSessionBus> fBus;
	std::string fStderr;
};

TEST_F(EmblemGvfsTest, LabelRelabelAndRemoveKeepTheUsersEmblem)
{
	std::string plain = MakeFile("plain");
	std::string mine = MakeFile("mine");
	int code = -1;
	test::command_output("gio set -t stringv '" + mine
		+ "' metadata::emblems emblem-important emblem-web", &code);
	ASSERT_EQ(code, 0);
	std::vector<std::string> both = {plain, mine};

	Run(both, "Hot");
	EXPECT_EQ(emblems_of(plain), List{"emblem-huemark-2"});
	EXPECT_EQ(emblems_of(mine), (List{"emblem-important", "emblem-web", "emblem-huemark-2"}));

	Run(both, "Project 2");
	EXPECT_EQ(emblems_of(plain), List{"emblem-huemark-7"});
	EXPECT_EQ(emblems_of(mine), (List{"emblem-important", "emblem-web", "emblem-huemark-7"}));

	// A name no slot carries has no colour, so no emblem of ours.
	Run({plain}, "Unnamed");
	EXPECT_EQ(emblems_of(plain), List{});

	Run(both, "Cool");
	Run(both, nullptr);
	EXPECT_EQ(emblems_of(plain), List{});
	EXPECT_EQ(emblems_of(mine), (List{"emblem-important", "emblem-web"}));
	EXPECT_EQ(fStderr, "");
}

TEST_F(EmblemGvfsTest, ManyFilesInOneRunAllGetTheirEmblem)
{
	std::vector<std::string> paths;
	for (int i = 0; i < 300; i++)
		paths.push_back(MakeFile("f" + std::to_string(i)));
	Run(paths, "In Progress");
	for (const std::string& path : {paths.front(), paths[150], paths.back()})
		EXPECT_EQ(emblems_of(path), List{"emblem-huemark-3"}) << path;
	EXPECT_EQ(fStderr, "");
	// More files than the batch lets wait for their emblem at once: each
	// got its tag when its emblem was settled.
	for (const std::string& path : paths) {
		char tags[64];
		ssize_t got = getxattr(path.c_str(), "user.xdg.tags", tags, sizeof(tags));
		EXPECT_EQ(got > 0 ? std::string(tags, (size_t)got) : std::string(), "In Progress")
			<< path;
	}
}

TEST_F(EmblemGvfsTest, EmblemsGoIntoTheUsersThemeWhenNoThemeHasThem)
{
	const char* data = getenv("XDG_DATA_HOME");
	ASSERT_NE(data, nullptr);
	std::string icon = std::string(data) + "/icons/hicolor/16x16/emblems/emblem-huemark-1.png";
	ASSERT_NE(access(icon.c_str(), F_OK), 0) << "the sandbox starts without them";
	// Only the user's own folder is looked at, so the machine's installed
	// themes do not decide what the test sees.
	std::string dirs = getenv("XDG_DATA_DIRS") != nullptr ? getenv("XDG_DATA_DIRS") : "";
	setenv("XDG_DATA_DIRS", fDir.file("no-such-data").c_str(), 1);
	Run({MakeFile("a")}, "Essential");
	setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
	EXPECT_EQ(access(icon.c_str(), F_OK), 0);
	std::string svg = std::string(data) + "/icons/hicolor/scalable/emblems/emblem-huemark-7.svg";
	EXPECT_EQ(test::read_file(svg), emblem_svg(7));
}

// A bus without the metadata service: one line on standard error for the
// run, and labelling (and the tags) as without emblems.
TEST(EmblemNoDaemonTest, BusWithoutTheMetadataServiceIsOneLinePerRun)
{
	test::TempDir dir;
	std::string config = dir.file("bus.conf");
	ASSERT_TRUE(test::write_file(config,
		"<busconfig><type>session</type><listen>unix:tmpdir=" + dir.path()
			+ "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
			  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
			  "<allow own=\"*\"/></policy></busconfig>\n"));
	if (!first_bus_of_this_process())
		GTEST_SKIP() << "one case per process: GIO stays on the first private bus";
	test::PrivateSessionBus bus(config);
	if (bus.Address().empty())
		GTEST_SKIP() << "dbus-daemon did not start a session bus";
	test::Watchdog watchdog(60, "EmblemNoDaemonTest");
	BMessage refs(B_REFS_RECEIVED);
	std::vector<std::string> paths;
	for (int i = 0; i < 10; i++) {
		paths.push_back(dir.file("f" + std::to_string(i)));
		ASSERT_TRUE(test::write_file(paths.back(), "x"));
		enginetest::add_ref(&refs, paths.back());
	}
	BString label("Hot");
	BMessage settings;
	testing::internal::CaptureStderr();
	std::string trace = enginetest::capture_stdout(
		[&] { AddLabel(&refs, &label, false, false, &settings); });
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("file manager emblems skipped: "), std::string::npos) << err;
	EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
	std::string expected;
	for (int i = 0; i < 10; i++)
		expected += "NO LABEL\nNO ICON\n";
	EXPECT_EQ(trace, expected);
	for (const std::string& path : paths) {
		char value[16];
		ssize_t got = getxattr(path.c_str(), "user.xdg.tags", value, sizeof(value));
		EXPECT_EQ(std::string(value, got > 0 ? (size_t)got : 0), "Hot") << path;
	}
}

}  // namespace
