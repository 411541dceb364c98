// The HuemarkIndexer program as a child process on a private Xvfb display:
// a second start hands over and leaves one window; a quit request from a
// signal closes the window first (a running pass is waited for, the rows
// are removed, the settings saved) and the process ends with 0; a window
// left off a shrunk screen comes back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <string>

#include <DataIO.h>
#include <File.h>
#include <FsInfo.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <Point.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <XdgDirectories.h>

#include "IndexerTestSupport.h"
#include "PrivateX.h"
#include "XScreenControl.h"
#include "VolumeSettings.h"

namespace {

// HuemarkIndexer with its standard output in a file.
class Indexer {
public:
	Indexer(const std::string& display, const std::string& output)
		: fOutput(output)
	{
		std::string program = test::binary_path("indexer/HuemarkIndexer");
		fPid = fork();
		if (fPid == 0) {
			setenv("DISPLAY", display.c_str(), 1);
			int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(fd, 1);
			execl(program.c_str(), program.c_str(), (char*)NULL);
			_exit(127);
		}
	}
	~Indexer()
	{
		if (fPid > 0 && !fEnded) {
			kill(fPid, SIGKILL);
			waitpid(fPid, NULL, 0);
		}
	}
	// The exit status once the process has ended, -1 after `timeout`.
	int Wait(bigtime_t timeout = 20000000)
	{
		int status = 0;
		bool ended = test::wait_until([&] { return waitpid(fPid, &status, WNOHANG) == fPid; },
			timeout);
		if (!ended)
			return -1;
		fEnded = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}
	void Signal(int signal) { kill(fPid, signal); }
	std::string Output() const { return test::read_file(fOutput); }
	bool WaitForOutput(const std::string& text, bigtime_t timeout = 20000000)
	{
		return test::wait_until([&] { return Output().find(text) != std::string::npos; },
			timeout);
	}

private:
	std::string fOutput;
	pid_t fPid = -1;
	bool fEnded = false;
};

int count_windows(const std::string& display, const char* title)
{
	std::string ids = test::command_output("DISPLAY=" + display + " xdotool search --name '^"
		+ title + "$' 2>/dev/null");
	int count = 0;
	for (char c : ids)
		count += c == '\n';
	return count;
}

bool saved_position(BPoint* where)
{
	BPath path;
	if (volume_settings_path(&path) != B_OK)
		return false;
	BFile file(path.Path(), B_READ_ONLY);
	BMessage settings;
	return file.InitCheck() == B_OK && settings.Unflatten(&file) == B_OK
		&& settings.FindPoint("winloc", where) == B_OK;
}

void write_position(BPoint where)
{
	BMessage settings;
	settings.AddPoint("winloc", where);
	ASSERT_EQ(save_volume_settings(settings), B_OK);
}

class ML_appTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "needs root to mount a tmpfs volume of its own";
		// Windows are found by title, so no other test's may be there.
		ASSERT_TRUE(x.IsPrivate()) << "Xvfb did not start";
	}

	test::Watchdog watchdog{90, "ML_appTest"};
	test::TempDir dir;
	test::PrivateX x;
};

}  // namespace

TEST_F(ML_appTest, SecondStartHandsOverAndSignalClosesTheWindowFirst)
{
	BPath settingsPath;
	ASSERT_EQ(volume_settings_path(&settingsPath), B_OK);
	unlink(settingsPath.Path());

	Indexer first(x.Display(), dir.file("first.out"));
	ASSERT_TRUE(test::wait_until([&] { return count_windows(x.Display(), "Volumes") == 1; },
		20000000)) << first.Output();

	Indexer second(x.Display(), dir.file("second.out"));
	EXPECT_EQ(second.Wait(), 0);
	EXPECT_EQ(second.Output().find("VolumeMounted"), std::string::npos);
	EXPECT_EQ(count_windows(x.Display(), "Volumes"), 1);

	first.Signal(SIGTERM);
	EXPECT_EQ(first.Wait(), 0) << first.Output();
	std::string trace = first.Output();
	EXPECT_NE(trace.find("VolumeUnmounted -- OUT\n"), std::string::npos) << trace;
	BPoint where;
	ASSERT_TRUE(saved_position(&where));
	EXPECT_EQ(where, BPoint(100, 100));
}

TEST_F(ML_appTest, SignalDuringAPassWaitsForItAndEndsWithTheSettingsSaved)
{
	test::TestVolume volume(dir.path(), "signalled");
	ASSERT_TRUE(volume.mounted());
	std::map<std::string, std::string> before;
	for (int i = 0; i < 3000; i++) {
		std::string path = volume.file("s" + std::to_string(i));
		ASSERT_TRUE(test::write_file(path, "x"));
		BNode node(path.c_str());
		ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), 4);
	}
	fs_info info;
	ASSERT_EQ(fs_stat_dev(volume.device(), &info), B_OK);
	std::string name = info.volume_name;

	// The row's place: rows come in device order, one per volume that
	// takes attributes and queries.
	int32 row = 0;
	int32 cookie = 0;
	int32 device;
	while ((device = next_dev(&cookie)) >= 0 && device != volume.device()) {
		BVolume v(device);
		if (v.KnowsAttr() && v.KnowsQuery())
			row++;
	}
	ASSERT_EQ(device, volume.device());
	write_position(BPoint(200, 150));

	Indexer indexer(x.Display(), dir.file("indexer.out"));
	ASSERT_TRUE(indexer.WaitForOutput("Volume: " + name + "\n"));
	ASSERT_TRUE(test::wait_until([&] { return count_windows(x.Display(), "Volumes") == 1; },
		20000000));
	// The middle of the row's Reindex button, on the screen.
	int clickX = 200 + 310;
	int clickY = 150 + 20 + 25 * row + 10;
	std::string click = "DISPLAY=" + x.Display() + " xdotool mousemove " + std::to_string(clickX)
		+ " " + std::to_string(clickY) + " click 1";
	bool started = test::wait_until([&] {
		test::command_output(click);
		return indexer.WaitForOutput("Looper::Start() -- IN\n", 500000);
	}, 15000000);
	ASSERT_TRUE(started) << indexer.Output();

	indexer.Signal(SIGTERM);
	EXPECT_EQ(indexer.Wait(30000000), 0);
	std::string trace = indexer.Output();
	size_t passOver = trace.find("Looper::Start() -- OUT\n");
	size_t removed = trace.find("Removing volume: " + name + "\n");
	ASSERT_NE(passOver, std::string::npos) << trace.substr(0, 2000);
	ASSERT_NE(removed, std::string::npos);
	EXPECT_LT(passOver, removed);
	BPoint where;
	ASSERT_TRUE(saved_position(&where));
	EXPECT_EQ(where, BPoint(200, 150));
	for (int i = 0; i < 3000; i += 97) {
		char value[16] = {0};
		std::string path = volume.file("s" + std::to_string(i));
		EXPECT_EQ(getxattr(path.c_str(), "user.META:label", value, sizeof(value)), 4) << path;
		EXPECT_STREQ(value, "Hot");
	}
}

namespace {

// The indexer's settings saves; no mount needed, so no root either.
class IndexerSettingsTest : public ::testing::Test {
protected:
	// Each case starts with the settings folder there and empty, also when
	// the cases share a process.
	void SetUp() override
	{
		ASSERT_TRUE(x.IsPrivate()) << "Xvfb did not start";
		BPath path;
		ASSERT_EQ(volume_settings_path(&path), B_OK);
		BPath folder;
		ASSERT_EQ(path.GetParent(&folder), B_OK);
		std::error_code ignored;
		std::filesystem::remove_all(folder.Path(), ignored);
		ASSERT_EQ(platform::create_directory_chain(folder.Path()), B_OK);
	}

	test::Watchdog watchdog{90, "IndexerSettingsTest"};
	test::TempDir dir;
	test::PrivateX x;
};

mode_t mode_of(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(IndexerSettingsTest, OnAFreshAccountClosingTheWindowMakesTheFoldersAndSaves)
{
	std::string home = dir.file("fresh-home");
	ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
	std::string savedHome = getenv("HOME"), savedConfig = getenv("XDG_CONFIG_HOME");
	setenv("HOME", home.c_str(), 1);
	unsetenv("XDG_CONFIG_HOME");
	Indexer indexer(x.Display(), dir.file("fresh.out"));
	setenv("HOME", savedHome.c_str(), 1);
	setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

	ASSERT_TRUE(test::wait_until([&] { return count_windows(x.Display(), "Volumes") == 1; },
		20000000)) << indexer.Output();
	indexer.Signal(SIGTERM);
	EXPECT_EQ(indexer.Wait(), 0) << indexer.Output();
	std::string file = home + "/.config/Tovarra/Huemark-Volumes";
	EXPECT_EQ(mode_of(home + "/.config"), 0700u);
	EXPECT_EQ(mode_of(home + "/.config/Tovarra"), 0700u);
	EXPECT_EQ(mode_of(file), 0600u);
	std::string bytes = test::read_file(file);
	BMemoryIO input(bytes.data(), bytes.size());
	BMessage settings;
	ASSERT_EQ(settings.Unflatten(&input), B_OK) << indexer.Output();
	BPoint where;
	EXPECT_EQ(settings.FindPoint("winloc", &where), B_OK);
}

TEST_F(IndexerSettingsTest, ADamagedFileIsKeptAsideWithATraceLineWhenTheWindowCloses)
{
	BPath path;
	ASSERT_EQ(volume_settings_path(&path), B_OK);
	ASSERT_TRUE(test::write_file(path.Path(), "torn"));

	Indexer indexer(x.Display(), dir.file("damaged.out"));
	ASSERT_TRUE(test::wait_until([&] { return count_windows(x.Display(), "Volumes") == 1; },
		20000000)) << indexer.Output();
	indexer.Signal(SIGTERM);
	EXPECT_EQ(indexer.Wait(), 0) << indexer.Output();
	std::string kept = std::string(path.Path()) + ".damaged";
	EXPECT_NE(indexer.Output().find("Settings: \"" + std::string(path.Path())
				  + "\" was damaged; its old content is kept in \"" + kept + "\"\n"),
		std::string::npos) << indexer.Output();
	EXPECT_EQ(test::read_file(kept), "torn");
	BPoint where;
	EXPECT_TRUE(saved_position(&where));
}

TEST_F(IndexerSettingsTest, ALinkIsFollowedAndAnUnreadableFileIsNeverReplaced)
{
	BPath path;
	ASSERT_EQ(volume_settings_path(&path), B_OK);
	std::string target = dir.file("kept-elsewhere");
	write_position(BPoint(1, 2));
	ASSERT_EQ(rename(path.Path(), target.c_str()), 0);
	ASSERT_EQ(chmod(target.c_str(), 0644), 0);
	ASSERT_EQ(symlink(target.c_str(), path.Path()), 0);
	write_position(BPoint(30, 40));
	struct stat st;
	ASSERT_EQ(lstat(path.Path(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(mode_of(target), 0644u);
	BPoint where;
	ASSERT_TRUE(saved_position(&where));
	EXPECT_EQ(where, BPoint(30, 40));

	std::string config = getenv("XDG_CONFIG_HOME");
	int outcome = test::run_without_read_permission([&](const std::string& folder) {
		setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
		std::string file = folder + "/Tovarra/Huemark-Volumes";
		if (mkdir((folder + "/Tovarra").c_str(), 0700) != 0 || !test::write_file(file, "mine")
			|| chmod(file.c_str(), 0) != 0)
			return 10;
		BMessage settings;
		settings.AddPoint("winloc", BPoint(100, 100));
		if (save_volume_settings(settings) != B_PERMISSION_DENIED)
			return 11;
		chmod(file.c_str(), 0600);
		return test::read_file(file) == "mine" ? 0 : 12;
	});
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	if (outcome == -1)
		GTEST_SKIP() << "could not drop to an unprivileged user to make the file unreadable";
	EXPECT_EQ(outcome, 0) << "10: set-up, 11: save, 12: the old content";
}

// The screen shrinks while the indexer runs (a lower resolution), leaving
// its window where the screen no longer is: the window comes back onto the
// screen, its size kept, and the program's trace shows nothing of it.
TEST_F(IndexerSettingsTest, WindowLeftOffAShrunkScreenComesBack)
{
	if (test::run_quiet({"xrandr", "--version"}) != 0)
		GTEST_SKIP() << "xrandr is not installed (x11-xserver-utils)";
	write_position(BPoint(1000, 900));
	Indexer indexer(x.Display(), dir.file("screen.out"));
	Display* connection = XOpenDisplay(x.Display().c_str());
	ASSERT_NE(connection, nullptr);
	test::XFrame before;
	ASSERT_TRUE(test::wait_for([&] {
		return test::find_window_frame(connection, "Volumes", &before);
	})) << indexer.Output();
	ASSERT_EQ(before.left, 1000);
	ASSERT_EQ(before.top, 900);
	int width = before.right - before.left + 1, height = before.bottom - before.top + 1;

	ASSERT_TRUE(test::set_screen_mode(800, 600));
	test::XFrame expected = {800 - width, 600 - height, 799, 599};
	test::XFrame after;
	EXPECT_TRUE(test::wait_for([&] {
		return test::find_window_frame(connection, "Volumes", &after) && after == expected;
	})) << "the window is at " << after.Text() << ", not " << expected.Text();
	XCloseDisplay(connection);

	indexer.Signal(SIGTERM);
	EXPECT_EQ(indexer.Wait(), 0);
	EXPECT_EQ(indexer.Output().find("_SCH"), std::string::npos) << indexer.Output();
	BPoint where;
	ASSERT_TRUE(saved_position(&where));
	EXPECT_EQ(where, BPoint(800 - width, 600 - height));
}
