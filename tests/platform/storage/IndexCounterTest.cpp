// IndexCounter against real outside writers (setfattr, rm, mv, mkdir in
// child processes, which the platform never hears of): after each change the
// count equals a walk of the volume reading each entry's label with
// lgetxattr, while watching, after a forced overflow of the event queue,
// and, checking each result, when the watch limit runs out.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <FsInfo.h>
#include <IndexCounter.h>
#include <Node.h>
#include <TypeConstants.h>

#include "LabelWalk.h"
#include "NodeTestSupport.h"
#include "TestEnvironment.h"

namespace {

using platform::IndexCounter;

constexpr bigtime_t kWatchTimeout = 60000000;
// "Hot" with its terminating NUL, the string the platform writes.
const char* kHexLabel = "0x486f7400";

using test::walk_count;

// A tmpfs with the label index and a few files labelled through the
// platform, one labelled behind its back before anything watches.
class LabelledVolume {
public:
	LabelledVolume() : fMount("tmpfs", "size=16m")
	{
		if (!fMount.mounted())
			return;
		fDevice = dev_for_path(fMount.path().c_str());
		if (fs_create_index(fDevice, "META:label", B_STRING_TYPE, 0) != B_OK)
			return;
		mkdir(Path("a").c_str(), 0755);
		mkdir(Path("a/b").c_str(), 0755);
		for (const char* name : {"one", "two", "a/three", "a/b/four", "a/plain", "plain"})
			test::write_file(Path(name), "x");
		for (const char* name : {"one", "two", "a/three", "a/b/four"}) {
			BNode node(Path(name).c_str());
			if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
				return;
		}
		fReady = Shell("setfattr -n user.META:label -v " + std::string(kHexLabel) + " "
			+ Quoted("a/plain")) == 0;
	}

	bool ready() const { return fReady; }
	int32 device() const { return fDevice; }
	std::string Path(const std::string& leaf) const { return fMount.path() + "/" + leaf; }
	std::string Quoted(const std::string& leaf) const { return "'" + Path(leaf) + "'"; }
	int64 Walk() const { return walk_count(fMount.path()); }
	static int Shell(const std::string& command)
	{
		int status = system(command.c_str());
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

private:
	nodetest::ScopedMount fMount;
	int32 fDevice = -1;
	bool fReady = false;
};

// Whether the counter has its inotify instance: the user's limit of
// instances is shared by every process of the machine's user.
#define SKIP_WITHOUT_INOTIFY(counter) \
	if (!(counter).CanWatch()) \
		GTEST_SKIP() << "no inotify instance left for this user (max_user_instances reached)"

// Each change is made by another program; `{}` stands for the volume.
struct OutsideChange {
	const char* what;
	const char* command;
};

const OutsideChange kChanges[] = {
	{"label added with setfattr", "setfattr -n user.META:label -v 0x486f7400 {}/plain"},
	{"label removed with setfattr -x", "setfattr -x user.META:label {}/one"},
	{"labelled file removed", "rm {}/two"},
	{"labelled file moved to another folder", "mv {}/a/three {}/a/b/moved"},
	{"new folder with a labelled file",
		"mkdir {}/new && echo x > {}/new/f && setfattr -n user.META:label -v 0x486f7400 {}/new/f"},
	{"folder with labels moved", "mv {}/a {}/new/a"},
	{"label rewritten with setfattr", "setfattr -n user.META:label -v 0x436f6c6400 {}/new/f"},
	{"file with a label renamed over another", "mv {}/new/f {}/plain"},
	{"folder with labels removed", "rm -r {}/new/a"},
};

std::string expand(const std::string& command, const std::string& root)
{
	std::string result;
	for (size_t i = 0; i < command.size(); i++) {
		if (command.compare(i, 2, "{}") == 0) {
			result += "'" + root + "'";
			i++;
		} else {
			result += command[i];
		}
	}
	return result;
}

TEST(IndexCounterTest, CountEqualsTheWalkAfterEachOutsideChangeWhileWatching)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(120);
	LabelledVolume volume;
	ASSERT_TRUE(volume.ready());
	IndexCounter counter(volume.device(), "META:label");
	SKIP_WITHOUT_INOTIFY(counter);
	ASSERT_TRUE(counter.WaitUntilWatching(kWatchTimeout)) << "the watcher never trusted the index";
	int64 count = -1;
	ASSERT_EQ(counter.Count(&count), B_OK);
	EXPECT_EQ(count, 5) << "four labelled through the platform, one with setfattr before";
	EXPECT_EQ(count, volume.Walk());
	std::string root = volume.Path("");
	root.pop_back();
	for (const OutsideChange& change : kChanges) {
		ASSERT_EQ(LabelledVolume::Shell(expand(change.command, root)), 0) << change.what;
		ASSERT_EQ(counter.Count(&count), B_OK) << change.what;
		EXPECT_TRUE(counter.IsWatching()) << change.what;
		EXPECT_EQ(count, volume.Walk()) << change.what;
	}
	EXPECT_EQ(counter.Overflows(), 0);
}

TEST(IndexCounterTest, AnIndexMadeAfterTheCounterIsWatchedFromTheNextCount)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(120);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	std::string file = mount.file("f");
	ASSERT_TRUE(test::write_file(file, "x"));
	IndexCounter counter(device, "META:label");
	SKIP_WITHOUT_INOTIFY(counter);
	int64 count = -1;
	ASSERT_EQ(counter.Count(&count), B_OK);
	EXPECT_EQ(count, 0) << "no index, nothing counted";
	EXPECT_FALSE(counter.IsWatching());

	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	// This count finds the new index and sends the watcher through a pass.
	ASSERT_EQ(counter.Count(&count), B_OK);
	ASSERT_TRUE(counter.WaitUntilWatching(kWatchTimeout));
	ASSERT_EQ(LabelledVolume::Shell("setfattr -n user.META:label -v " + std::string(kHexLabel)
		+ " '" + file + "'"), 0);
	ASSERT_EQ(counter.Count(&count), B_OK);
	EXPECT_TRUE(counter.IsWatching());
	EXPECT_EQ(count, 1);
	EXPECT_EQ(count, walk_count(mount.path()));
}

// Restores a /proc/sys value when it goes.
class ScopedSysctl {
public:
	ScopedSysctl(const char* path, const std::string& value) : fPath(path)
	{
		fSaved = test::read_file(path);
		fChanged = !fSaved.empty() && test::write_file(path, value);
	}
	~ScopedSysctl()
	{
		if (fChanged)
			test::write_file(fPath, fSaved);
	}
	bool changed() const { return fChanged; }

private:
	std::string fPath;
	std::string fSaved;
	bool fChanged = false;
};

// It shrinks the machine's inotify queue size for a moment, which every
// inotify instance made meanwhile would take: a suite named *SerialTest runs
// with no other test beside it (tests/CMakeLists.txt, dev/test.sh).
TEST(IndexCounterSerialTest, AnOverflowedQueueSendsTheWatcherThroughAWholePassAgain)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs and the queue's size need root";
	test::Watchdog watchdog(120);
	LabelledVolume volume;
	ASSERT_TRUE(volume.ready());
	std::vector<std::string> files;
	for (int i = 0; i < 400; i++) {
		files.push_back(volume.Path("burst" + std::to_string(i)));
		ASSERT_TRUE(test::write_file(files.back(), "x"));
	}
	std::unique_ptr<IndexCounter> counter;
	{
		// The queue's size is taken when the watch is made; the machine's
		// setting is back a moment later.
		ScopedSysctl tiny("/proc/sys/fs/inotify/max_queued_events", "16");
		ASSERT_TRUE(tiny.changed());
		counter = std::make_unique<IndexCounter>(volume.device(), "META:label");
	}
	SKIP_WITHOUT_INOTIFY(*counter);
	ASSERT_TRUE(counter->WaitUntilWatching(kWatchTimeout));
	// Another process labels them all at once, far more than 16 events.
	pid_t child = fork();
	if (child == 0) {
		for (const std::string& file : files)
			lsetxattr(file.c_str(), "user.META:label", "Hot", 4, 0);
		_exit(0);
	}
	ASSERT_GT(child, 0);
	int status;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(test::wait_for([&] { return counter->Overflows() > 0; }, 60))
		<< "no overflow was seen";
	ASSERT_TRUE(test::wait_for([&] {
		int64 count = -1;
		return counter->WaitUntilWatching(1000000) && counter->Count(&count) == B_OK
			&& counter->IsWatching();
	}, 60));
	int64 count = -1;
	ASSERT_EQ(counter->Count(&count), B_OK);
	EXPECT_EQ(count, 405);
	EXPECT_EQ(count, volume.Walk());
}

// Writes `text` to a /proc file with bare system calls (in a child forked
// from a process with threads, before it runs the helper).
bool write_proc(const char* path, const char* text)
{
	int fd = open(path, O_WRONLY);
	if (fd < 0)
		return false;
	bool written = write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text));
	return close(fd) == 0 && written;
}

TEST(IndexCounterTest, WhenTheWatchLimitRunsOutEveryCountChecksEachResult)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(120);
	LabelledVolume volume;
	ASSERT_TRUE(volume.ready());
	std::string root = volume.Path("");
	root.pop_back();
	// The helper runs in a user namespace of its own whose inotify watch
	// limit is 1: the volume's top folder gets it, the folders below none,
	// so the watcher gives up, and nothing outside the namespace is touched.
	std::string program = test::binary_path("tests/platform/storage/storage_count_without_watches");
	std::string uidMap = "0 " + std::to_string(geteuid()) + " 1";
	std::string gidMap = "0 " + std::to_string(getegid()) + " 1";
	pid_t child = fork();
	if (child == 0) {
		if (unshare(CLONE_NEWUSER) != 0)
			_exit(10);
		write_proc("/proc/self/setgroups", "deny");
		if (!write_proc("/proc/self/uid_map", uidMap.c_str())
			|| !write_proc("/proc/self/gid_map", gidMap.c_str()))
			_exit(11);
		if (!write_proc("/proc/sys/user/max_inotify_watches", "1"))
			_exit(12);
		execl(program.c_str(), program.c_str(), root.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	ASSERT_GT(child, 0);
	int status;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: no namespace; 13: a watcher ran; 14-17: a "
										 "count differed from checking each entry";
}

}  // namespace
