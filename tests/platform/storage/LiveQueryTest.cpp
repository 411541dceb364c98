#include <gtest/gtest.h>

#include <atomic>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Errors.h>
#include <FsInfo.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

using voltest::count_opcode;
using voltest::run_writer;

TEST(LiveQueryTest, SeesLabelsWrittenAndRemovedByAnotherProcess)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::string file = mount.file("song.mp3");
	ASSERT_TRUE(test::write_file(file, "x"));
	struct stat info;
	ASSERT_EQ(stat(file.c_str(), &info), 0);

	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(query.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	EXPECT_TRUE(query.IsLive());

	ASSERT_EQ(run_writer({"write", file, "META:label", "Hot"}), 0);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) == 1;
	})) << "no B_ENTRY_CREATED";
	BMessage created = collector.looper->Messages().front();
	int32 gotDevice;
	int64 node, directory;
	const char* name;
	ASSERT_EQ(created.FindInt32("device", &gotDevice), B_OK);
	EXPECT_EQ(gotDevice, device);
	ASSERT_EQ(created.FindInt64("node", &node), B_OK);
	EXPECT_EQ(node, static_cast<int64>(info.st_ino));
	ASSERT_EQ(created.FindInt64("directory", &directory), B_OK);
	EXPECT_EQ(directory, 1) << "tmpfs root inode";
	ASSERT_EQ(created.FindString("name", &name), B_OK);
	EXPECT_STREQ(name, "song.mp3");
	const char* path;
	ASSERT_EQ(created.FindString("path", &path), B_OK);
	EXPECT_EQ(std::string(path), file);

	// Another label keeps the file in the result: no report.
	ASSERT_EQ(run_writer({"write", file, "META:label", "Cold"}), 0);
	ASSERT_EQ(run_writer({"remove", file, "META:label"}), 0);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_REMOVED) == 1;
	})) << "no B_ENTRY_REMOVED";
	EXPECT_EQ(count_opcode(collector.looper->Messages(), B_QUERY_UPDATE, B_ENTRY_CREATED), 1);

	// Deleting a labelled file makes it leave the result too.
	ASSERT_EQ(run_writer({"write", file, "META:label", "Hot"}), 0);
	ASSERT_EQ(run_writer({"delete", file}), 0);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_REMOVED) == 2;
	})) << "no B_ENTRY_REMOVED for the deleted file";
	EXPECT_EQ(count_opcode(collector.looper->Messages(), B_QUERY_UPDATE, B_ENTRY_CREATED), 2);

	// After Clear, nothing more arrives. A second query on the same target
	// reports a later write; updates go out in the order of the writes, so
	// by the time its report is in, anything the cleared query sent is too.
	BQuery witness;
	ASSERT_EQ(witness.SetVolume(&volume), B_OK);
	ASSERT_EQ(witness.SetPredicate("'META:label'='Cold'"), B_OK);
	ASSERT_EQ(witness.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(witness.Fetch(), B_OK);
	query.Clear();
	ASSERT_TRUE(test::write_file(file, "x"));
	ASSERT_EQ(run_writer({"write", file, "META:label", "Hot"}), 0);
	std::string sentinel = mount.file("sentinel");
	ASSERT_TRUE(test::write_file(sentinel, "x"));
	ASSERT_EQ(run_writer({"write", sentinel, "META:label", "Cold"}), 0);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) >= 3;
	})) << "the second query did not report the later write";
	std::vector<BMessage> after = collector.looper->Messages();
	ASSERT_EQ(after.size(), 5u) << "the cleared query still reported";
	ASSERT_EQ(after.back().FindString("name", &name), B_OK);
	EXPECT_STREQ(name, "sentinel");
	EXPECT_EQ(query.LostUpdates(), 0);
}

TEST(LiveQueryTest, PredicateOnValueReportsEnteringAndLeaving)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::string file = mount.file("f");
	ASSERT_TRUE(test::write_file(file, "x"));

	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate("META:label=Hot");
	query.SetTarget(collector.Messenger());
	ASSERT_EQ(query.Fetch(), B_OK);
	ASSERT_EQ(run_writer({"write", file, "META:label", "Cold"}), 0);
	ASSERT_EQ(run_writer({"write", file, "META:label", "Hot"}), 0);
	ASSERT_EQ(run_writer({"write", file, "META:label", "Cold"}), 0);
	// A later write that enters the result: updates go out in the order of
	// the writes, so once its report is in, every report of the three
	// writes before it is too.
	std::string sentinel = mount.file("sentinel");
	ASSERT_TRUE(test::write_file(sentinel, "x"));
	ASSERT_EQ(run_writer({"write", sentinel, "META:label", "Hot"}), 0);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		for (const BMessage& message : messages) {
			const char* name;
			if (message.FindString("name", &name) == B_OK && strcmp(name, "sentinel") == 0)
				return true;
		}
		return false;
	})) << "no report for the later write";
	std::vector<BMessage> messages = collector.looper->Messages();
	ASSERT_EQ(messages.size(), 3u);
	int32 opcode;
	ASSERT_EQ(messages[0].FindInt32("opcode", &opcode), B_OK);
	EXPECT_EQ(opcode, B_ENTRY_CREATED);
	ASSERT_EQ(messages[1].FindInt32("opcode", &opcode), B_OK);
	EXPECT_EQ(opcode, B_ENTRY_REMOVED);
	const char* name;
	ASSERT_EQ(messages[1].FindString("name", &name), B_OK);
	EXPECT_STREQ(name, "f");
}

namespace {

// A looper with a short queue whose handler holds the first message until
// released, so the queue fills up behind it.
class StuckLooper : public BLooper {
public:
	StuckLooper() : BLooper("stuck", B_NORMAL_PRIORITY, 4) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_QUERY_UPDATE)
			return;
		entered++;
		std::unique_lock<std::mutex> hold(lock);
		changed.wait(hold, [this]() { return released; });
		received++;
		changed.notify_all();
	}

	std::mutex lock;
	std::condition_variable changed;
	bool released = false;
	int received = 0;
	std::atomic<int> entered{0};  // reports taken by the handler, held or done
};

}  // namespace

TEST(LiveQueryTest, FullQueueLosesCountedUpdatesWithoutStallingReports)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::vector<std::string> burst = {"burst"};
	for (int i = 0; i < 40; i++) {
		std::string file = mount.file("f" + std::to_string(i));
		ASSERT_TRUE(test::write_file(file, "x"));
		burst.push_back(file);
	}

	StuckLooper* looper = new StuckLooper;
	looper->Run();
	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(query.SetTarget(BMessenger(looper)), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);

	ASSERT_EQ(run_writer(burst), 0);
	// One report is held by the handler and a few wait in the queue; the
	// rest cannot be posted, and the reporter must not wait for room. Every
	// report of the burst has been tried once each is held, queued or lost.
	EXPECT_TRUE(test::wait_for([&] {
		return looper->entered.load() + looper->CountQueuedMessages() + query.LostUpdates() == 40;
	})) << "held " << looper->entered.load() << ", queued " << looper->CountQueuedMessages()
		<< ", lost " << query.LostUpdates();
	int64 lost = query.LostUpdates();
	EXPECT_GE(lost, 30);
	EXPECT_LE(lost, 36);

	{
		std::lock_guard<std::mutex> hold(looper->lock);
		looper->released = true;
		looper->changed.notify_all();
	}
	// Reports go on once there is room again: the held and queued ones are
	// delivered, and after them (not before: a report that finds the queue
	// still full is lost) the next one.
	{
		std::unique_lock<std::mutex> hold(looper->lock);
		ASSERT_TRUE(looper->changed.wait_for(hold, std::chrono::seconds(30),
			[&]() { return looper->received == 40 - lost; }))
			<< "received " << looper->received << ", lost " << lost;
	}
	std::string late = mount.file("late");
	ASSERT_TRUE(test::write_file(late, "x"));
	ASSERT_EQ(run_writer({"write", late, "META:label", "Hot"}), 0);
	{
		std::unique_lock<std::mutex> hold(looper->lock);
		EXPECT_TRUE(looper->changed.wait_for(hold, std::chrono::seconds(10),
			[&]() { return looper->received == 40 - lost + 1; }))
			<< "received " << looper->received << ", lost " << lost
			<< ": every report is either delivered or counted";
	}
	query.Clear();
	if (looper->Lock())
		looper->Quit();
}
