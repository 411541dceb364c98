/*
 * Checks that a BVolumeRoster tells its watcher about mounts and unmounts, stops when asked, and
 * lists volumes again after Rewind. The notices come from mounting a real tmpfs, which needs root.
 * They reach a collector looper on its own thread, and the test waits until the collected messages
 * satisfy a condition. Silence after StopWatching is shown with a second, watching roster and a
 * marker message rather than a fixed delay.
 */
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <FsInfo.h>
#include <NodeMonitor.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

using voltest::count_opcode;

namespace {

// Compares the device as well as the opcode, since other mounts on the machine may cause notices
// too. The field differs by notice: "new device" for a mount, "device" for an unmount.
bool has_device_notice(const std::vector<BMessage>& messages, int32 opcode, const char* field,
	int32 device)
{
	for (const BMessage& message : messages) {
		int32 value, got;
		if (message.what == B_NODE_MONITOR && message.FindInt32("opcode", &value) == B_OK
			&& value == opcode && message.FindInt32(field, &got) == B_OK && got == device)
			return true;
	}
	return false;
}

}  // namespace

TEST(VolumeRosterTest, PostsMountAndUnmountNotices)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(60);
	voltest::RunningCollector collector;
	BVolumeRoster roster;
	ASSERT_EQ(roster.StartWatching(collector.Messenger()), B_OK);

	// Declared outside the block because the unmount notice is checked after the mount is gone,
	// when its path no longer leads to this device.
	int32 device;
	{
		nodetest::ScopedMount mount("tmpfs", "size=1m");
		ASSERT_TRUE(mount.mounted());
		device = dev_for_path(mount.path().c_str());
		EXPECT_TRUE(collector.looper->WaitFor([&](const std::vector<BMessage>& messages) {
			return has_device_notice(messages, B_DEVICE_MOUNTED, "new device", device);
		})) << "no B_DEVICE_MOUNTED";
	}
	// Leaving the block ran the destructor of `mount`, which is what unmounts the volume.
	EXPECT_TRUE(collector.looper->WaitFor([&](const std::vector<BMessage>& messages) {
		return has_device_notice(messages, B_DEVICE_UNMOUNTED, "device", device);
	})) << "no B_DEVICE_UNMOUNTED";

	// After StopWatching nothing more arrives. A roster still watching sees
	// the next mount and unmount; then a message posted behind anything the
	// stopped one might have sent shows the queue has been read through.
	roster.StopWatching();
	// Taken before the second mount, so any notice that one causes would raise the count.
	size_t before = collector.looper->Messages().size();
	voltest::RunningCollector witnessCollector;
	BVolumeRoster witness;
	ASSERT_EQ(witness.StartWatching(witnessCollector.Messenger()), B_OK);
	int32 again;
	{
		nodetest::ScopedMount mountAgain("tmpfs", "size=1m");
		ASSERT_TRUE(mountAgain.mounted());
		again = dev_for_path(mountAgain.path().c_str());
		ASSERT_TRUE(witnessCollector.looper->WaitFor([&](const std::vector<BMessage>& messages) {
			return has_device_notice(messages, B_DEVICE_MOUNTED, "new device", again);
		})) << "the watching roster saw no B_DEVICE_MOUNTED";
	}
	ASSERT_TRUE(witnessCollector.looper->WaitFor([&](const std::vector<BMessage>& messages) {
		return has_device_notice(messages, B_DEVICE_UNMOUNTED, "device", again);
	})) << "the watching roster saw no B_DEVICE_UNMOUNTED";
	witness.StopWatching();
	// A looper handles its messages in order, so once the marker has been collected, whatever was
	// queued before it has been too.
	ASSERT_EQ(collector.Messenger().SendMessage('drnd'), B_OK);
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		for (const BMessage& message : messages)
			if (message.what == 'drnd')
				return true;
		return false;
	}));
	// The one extra message is the marker: if 2 had arrived before, 3 are expected now.
	EXPECT_EQ(collector.looper->Messages().size(), before + 1) << "notices after StopWatching";
}

TEST(VolumeRosterTest, IteratesVolumesAndRewinds)
{
	BVolumeRoster roster;
	BVolume volume;
	int first = 0;
	// The limit keeps a roster that never reports its end from hanging the test.
	while (roster.GetNextVolume(&volume) == B_OK && first < 1000)
		first++;
	EXPECT_GT(first, 0);
	roster.Rewind();
	int second = 0;
	while (roster.GetNextVolume(&volume) == B_OK && second < 1000)
		second++;
	// Holds as long as no volume comes or goes between the two walks.
	EXPECT_EQ(first, second);
	// A default-constructed messenger has no target to send notices to.
	EXPECT_EQ(roster.StartWatching(BMessenger()), B_BAD_VALUE);
}
