// IndexWriteBatch: refreshes made inside a batch reach the index and live
// queries by the batch's end, and a writer in another process is not kept
// waiting for the batch to end.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <AppDefs.h>
#include <FsInfo.h>
#include <IndexWriteBatch.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

namespace {

using platform::IndexWriteBatch;

class IndexWriteBatchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "mounting a tmpfs needs root";
		mount = std::make_unique<nodetest::ScopedMount>("tmpfs", "size=8m");
		ASSERT_TRUE(mount->mounted());
		device = dev_for_path(mount->path().c_str());
		ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	}
	std::string Labelled(const std::string& leaf)
	{
		std::string path = mount->file(leaf);
		EXPECT_TRUE(test::write_file(path, "x"));
		BNode node(path.c_str());
		EXPECT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), 4);
		return path;
	}

	test::Watchdog watchdog{60};
	std::unique_ptr<nodetest::ScopedMount> mount;
	int32 device = -1;
};

TEST_F(IndexWriteBatchTest, RefreshesReachTheIndexAndLiveQueriesByTheEnd)
{
	const int kFiles = 150;  // more than one batch's commit
	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery live;
	ASSERT_EQ(live.SetVolume(&volume), B_OK);
	ASSERT_EQ(live.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(live.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(live.Fetch(), B_OK);
	{
		IndexWriteBatch batch(device);
		for (int i = 0; i < kFiles; i++) {
			Labelled("f" + std::to_string(i));
			batch.Tick();
		}
	}
	EXPECT_EQ(voltest::count_labelled(device), kFiles);
	EXPECT_TRUE(collector.looper->WaitFor([&](const std::vector<BMessage>& messages) {
		return voltest::count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) == kFiles;
	})) << "live queries missed some of the batch";
}

TEST_F(IndexWriteBatchTest, AnotherProcessWritesWhileTheBatchIsOpen)
{
	IndexWriteBatch batch(device);
	// The batch's transaction holds the write lock from this refresh on.
	Labelled("mine");
	std::string theirs = mount->file("theirs");
	ASSERT_TRUE(test::write_file(theirs, "x"));
	std::string program = test::binary_path("tests/platform/storage/storage_label_writer");
	pid_t child = fork();
	if (child == 0) {
		execl(program.c_str(), program.c_str(), "write", theirs.c_str(), "META:label", "Hot",
			static_cast<char*>(nullptr));
		_exit(127);
	}
	ASSERT_GT(child, 0);
	// Going on with its walk, the batch's owner ticks; the other writer
	// gets the lock within a tick, long before the batch ends.
	int status = 0;
	ASSERT_TRUE(test::wait_for([&] {
		batch.Tick();
		return waitpid(child, &status, WNOHANG) == child;
	}, 30)) << "the other process's write waited for the batch";
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_EQ(voltest::count_labelled(device), 2);
}

}  // namespace
