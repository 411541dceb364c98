#include <gtest/gtest.h>

#include <FsInfo.h>

#include "../../../platform/storage/MountTable.h"
#include "NodeTestSupport.h"

using platform::MountEntry;
using platform::MountTable;

namespace {

const char* const kFixture =
	"22 28 0:21 / /proc rw,relatime - proc proc rw\n"
	"23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
	"24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=123k\n"
	"26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
	"27 24 0:25 / /dev/pts rw,relatime - devpts devpts rw,mode=600\n"
	"28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
	"33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
	"34 28 0:40 / /run/user/1000 rw,nosuid shared:5 - tmpfs tmpfs rw\n"
	"35 28 0:41 / /tmp/huemark\\040test rw,relatime shared:7 master:1 - tmpfs tmpfs rw\n"
	"36 28 8:17 / /media/usb ro,relatime - vfat /dev/sdb1 ro\n"
	"37 28 8:17 / /mnt/again ro,relatime - vfat /dev/sdb1 ro\n"
	"38 28 8:2 /home /srv/home rw - ext4 /dev/sda2 rw\n"
	"39 28 8:2 / /data rw - ext4 /dev/sda2 rw\n"
	"40 28 0:50 / /mnt/stack rw - tmpfs tmpfs rw\n"
	"41 40 0:51 / /mnt/stack rw - tmpfs tmpfs rw\n"
	"42 28 0:52 / /var/lib/docker/x rw - overlay overlay rw,lowerdir=/a\n"
	"43 28 0:53 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
	"garbage line\n"
	"44 28 0:54 / /mnt/mq rw - mqueue mqueue rw\n";

}  // namespace

TEST(MountTableTest, ParsesFieldsAndEscapes)
{
	std::vector<MountEntry> all = MountTable::Parse(kFixture);
	ASSERT_EQ(all.size(), 18u);  // the garbage line is skipped
	const MountEntry& spaced = all[8];
	EXPECT_EQ(spaced.mountPoint, "/tmp/huemark test");
	EXPECT_EQ(spaced.fsType, "tmpfs");
	EXPECT_EQ(spaced.mountId, 35);
	EXPECT_EQ(all[5].source, "/dev/vda");
	EXPECT_EQ(all[5].major, 254u);
	EXPECT_TRUE(all[9].ReadOnly());
	EXPECT_FALSE(all[5].ReadOnly());
}

TEST(MountTableTest, SkipsMalformedLinesAndKeepsOptionalOnes)
{
	const char* const malformed[] = {
		"50 28 0:60 / /mnt/a rw - tmpfs\n",            // no source after the type
		"51 28 0:61 / /mnt/b rw tmpfs tmpfs rw\n",      // no separator
		"52 28 0-62 / /mnt/c rw - tmpfs tmpfs rw\n",    // device without a colon
		"53 28 0:x / /mnt/d rw - tmpfs tmpfs rw\n",     // minor not a number
		"5x 28 0:63 / /mnt/e rw - tmpfs tmpfs rw\n",    // id not a number
		"54 28 0:64 / relative rw - tmpfs tmpfs rw\n",  // mount point not absolute
		"55 28 0:65 / /mnt/f\n",                        // cut short
		"\n",
	};
	for (const char* line : malformed)
		EXPECT_TRUE(MountTable::Parse(line).empty()) << line;

	// The super options may be missing, a last line may lack its newline,
	// and the root is unescaped like the mount point.
	std::vector<MountEntry> kept =
		MountTable::Parse("56 28 0:66 /a\\134b /mnt/g rw - tmpfs src\\040x\n"
						  "57 28 0:67 / /mnt/h rw - tmpfs tmpfs rw");
	ASSERT_EQ(kept.size(), 2u);
	EXPECT_EQ(kept[0].root, "/a\\b");
	EXPECT_EQ(kept[0].source, "src x");
	EXPECT_EQ(kept[0].superOptions, "");
	EXPECT_EQ(kept[0].minor, 66u);
	EXPECT_EQ(kept[1].mountPoint, "/mnt/h");
	EXPECT_EQ(kept[1].superOptions, "rw");
}

TEST(MountTableTest, DecidesWhichMountsAreVolumes)
{
	struct Case {
		const char* mountPoint;
		bool volume;
	};
	const Case cases[] = {
		{"/proc", false}, {"/sys", false}, {"/dev", false}, {"/dev/shm", false},
		{"/dev/pts", false}, {"/", true}, {"/sys/fs/cgroup/cpu", false},
		{"/run/user/1000", false}, {"/tmp/huemark test", true}, {"/media/usb", true},
		{"/var/lib/docker/x", true}, {"/proc/sys/fs/binfmt_misc", false}, {"/mnt/mq", false},
	};
	std::vector<MountEntry> all = MountTable::Parse(kFixture);
	for (const Case& c : cases) {
		bool found = false;
		for (const MountEntry& entry : all) {
			if (entry.mountPoint == c.mountPoint) {
				found = true;
				EXPECT_EQ(MountTable::IsVolume(entry), c.volume) << c.mountPoint;
				break;
			}
		}
		EXPECT_TRUE(found) << c.mountPoint;
	}
}

TEST(MountTableTest, OneVolumePerFileSystemInTableOrder)
{
	std::vector<MountEntry> volumes = MountTable::Volumes(MountTable::Parse(kFixture));
	std::vector<std::string> places;
	for (const MountEntry& entry : volumes)
		places.push_back(entry.mountPoint);
	// sdb1 twice: its first mount; sda2: the mount of its own root, kept in
	// the place of its first mount; /mnt/stack: only the mount on top.
	std::vector<std::string> expected = {"/", "/tmp/huemark test", "/media/usb", "/data",
		"/mnt/stack", "/var/lib/docker/x"};
	EXPECT_EQ(places, expected);
	for (const MountEntry& entry : volumes) {
		if (entry.mountPoint == "/mnt/stack") {
			EXPECT_EQ(entry.mountId, 41);
		}
	}
}

TEST(MountTableTest, LiveTableHasBootVolumeAndTestMount)
{
	std::vector<MountEntry> volumes;
	ASSERT_EQ(MountTable::CurrentVolumes(&volumes), B_OK);
	int32 boot = dev_for_path("/");
	bool sawBoot = false;
	for (const MountEntry& entry : volumes)
		sawBoot = sawBoot || entry.Device() == boot;
	EXPECT_TRUE(sawBoot);
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount mount("tmpfs", "size=1m");
	ASSERT_TRUE(mount.mounted());
	ASSERT_EQ(MountTable::CurrentVolumes(&volumes), B_OK);
	bool sawMount = false;
	for (const MountEntry& entry : volumes)
		sawMount = sawMount || entry.mountPoint == mount.path();
	EXPECT_TRUE(sawMount) << "a tmpfs mounted by a test is a volume";
}
