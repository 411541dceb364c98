// The mount table as volumes: which mounts count, one volume per file
// system, the kernel's escapes, and the live table seeing a tmpfs mount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <EntryRef.h>
#include <Errors.h>
#include <FsInfo.h>

#include "../../../platform/storage/MountTable.h"
#include "NodeTestSupport.h"
#include "TestEnvironment.h"

using platform::MountEntry;
using platform::MountTable;

namespace {

struct VolumeCase {
	const char* line;
	bool volume;
};

// Lines as the kernel writes them, from a desktop, a container and a test
// run; the ids and numbers are arbitrary.
const VolumeCase kVolumeCases[] = {
	{"28 1 254:0 / / rw,relatime - ext4 /dev/vda rw", true},
	{"29 28 259:2 / /home rw,relatime shared:2 - btrfs /dev/nvme0n1p3 rw,subvol=/home", true},
	{"30 28 8:17 / /media/user/USB rw,nosuid,nodev - vfat /dev/sdb1 rw,fmask=0022", true},
	{"31 1 0:50 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w", true},
	{"32 28 0:60 / /tmp/huemark-mnt-abc rw,relatime - tmpfs none rw", true},
	{"33 28 0:61 / /mnt/scratch rw,relatime - tmpfs tmpfs rw,size=1024k", true},
	{"22 28 0:21 / /proc rw,relatime - proc proc rw", false},
	{"23 28 0:22 / /sys rw,relatime - sysfs sysfs rw", false},
	{"24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,mode=755", false},
	{"26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw", false},
	{"27 24 0:25 / /dev/pts rw,relatime - devpts devpts rw,mode=600", false},
	{"32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755", false},
	{"33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu", false},
	{"42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw", false},
	{"43 28 0:40 / /run rw,nosuid,nodev - tmpfs tmpfs rw,mode=755", false},
	{"44 43 0:41 / /run/user/1000 rw,nosuid,nodev - tmpfs tmpfs rw,mode=700", false},
	{"45 22 0:42 / /proc/sys/fs/binfmt_misc rw,relatime - binfmt_misc binfmt_misc rw", false},
	{"46 28 0:43 / /mnt/mq rw,relatime - mqueue mqueue rw", false},
	{"47 23 0:12 / /sys/kernel/debug rw,relatime - debugfs debugfs rw", false},
	{"48 28 0:44 / /srv/hugepages rw,relatime - hugetlbfs hugetlbfs rw", false},
	{"49 28 0:45 / /mnt/auto rw,relatime - autofs systemd-1 rw,fd=29", false},
	{"50 28 0:4 / /mnt/ns rw - nsfs nsfs rw", false},
	{"51 23 0:46 / /sys/fs/bpf rw - bpf bpf rw", false},
};

TEST(MountTableTest, WhichMountsAreVolumes)
{
	for (const VolumeCase& item : kVolumeCases) {
		SCOPED_TRACE(item.line);
		std::vector<MountEntry> entries = MountTable::Parse(item.line);
		ASSERT_EQ(entries.size(), 1u);
		EXPECT_EQ(MountTable::IsVolume(entries[0]), item.volume);
	}
}

TEST(MountTableTest, ParsesFieldsEscapesAndSkipsMalformedLines)
{
	const std::string text =
		"61 28 8:1 /sub /media/My\\040Disk rw,nosuid shared:5 master:1 - ext4 /dev/sda1 ro,errors=remount-ro\n"
		"garbage line without fields\n"
		"62 28 8:x / /broken rw - ext4 /dev/sdz rw\n"
		"63 28 8:2 / /no-separator rw ext4 /dev/sdb rw\n"
		"64 28 0:70 / relative rw - tmpfs none rw\n"
		"65 28 0:71 / /tmp/with\\011tab\\134slash rw - tmpfs none rw\n";
	std::vector<MountEntry> entries = MountTable::Parse(text);
	ASSERT_EQ(entries.size(), 2u);

	const MountEntry& disk = entries[0];
	EXPECT_EQ(disk.mountId, 61);
	EXPECT_EQ(disk.parentId, 28);
	EXPECT_EQ(disk.major, 8u);
	EXPECT_EQ(disk.minor, 1u);
	EXPECT_EQ(disk.root, "/sub");
	EXPECT_EQ(disk.mountPoint, "/media/My Disk");
	EXPECT_EQ(disk.fsType, "ext4");
	EXPECT_EQ(disk.source, "/dev/sda1");
	// Read-only in the super options though the mount itself says rw.
	EXPECT_TRUE(disk.ReadOnly());
	EXPECT_EQ(disk.Device(), device_id_from_linux(makedev(8, 1)));

	EXPECT_EQ(entries[1].mountPoint, "/tmp/with\ttab\\slash");
	EXPECT_FALSE(entries[1].ReadOnly());
}

TEST(MountTableTest, OneVolumePerFileSystem)
{
	// The same ext4 mounted twice (a bind of a subdirectory first), a tmpfs
	// that a later mount on the same place hides, and a pseudo file system.
	const std::string text =
		"28 1 254:0 / / rw - ext4 /dev/vda rw\n"
		"70 28 8:1 /photos /srv/photos rw - ext4 /dev/sda1 rw\n"
		"71 28 8:1 / /media/disk rw - ext4 /dev/sda1 rw\n"
		"72 28 0:80 / /mnt/a rw - tmpfs none rw\n"
		"73 28 0:81 / /mnt/a rw - tmpfs none rw\n"
		"74 28 0:21 / /proc rw - proc proc rw\n"
		"75 28 8:1 /music /srv/music rw - ext4 /dev/sda1 rw\n";
	std::vector<MountEntry> volumes = MountTable::Volumes(MountTable::Parse(text));
	ASSERT_EQ(volumes.size(), 3u);
	EXPECT_EQ(volumes[0].mountPoint, "/");
	// The device keeps its first place but is shown by its root mount.
	EXPECT_EQ(volumes[1].Device(), device_id_from_linux(makedev(8, 1)));
	EXPECT_EQ(volumes[1].mountPoint, "/media/disk");
	EXPECT_EQ(volumes[1].root, "/");
	// Only the tmpfs on top is reachable at /mnt/a.
	EXPECT_EQ(volumes[2].minor, 81u);
}

TEST(MountTableTest, LiveTableSeesATmpfsAndItsFlags)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount scratch("tmpfs", "size=1m");
	ASSERT_TRUE(scratch.mounted()) << strerror(scratch.error());
	struct stat root;
	ASSERT_EQ(stat(scratch.path().c_str(), &root), 0);
	int32 device = device_id_from_linux(root.st_dev);

	MountEntry entry;
	ASSERT_EQ(MountTable::FindVolume(device, &entry), B_OK);
	EXPECT_EQ(entry.mountPoint, scratch.path());
	EXPECT_EQ(entry.fsType, "tmpfs");

	fs_info info;
	ASSERT_EQ(MountTable::FillInfo(entry, &info), B_OK);
	EXPECT_EQ(info.dev, device);
	EXPECT_EQ(info.root, static_cast<int64>(root.st_ino));
	EXPECT_STREQ(info.mount_point, scratch.path().c_str());
	EXPECT_STREQ(info.fsh_name, "tmpfs");
	std::string leaf = scratch.path().substr(scratch.path().rfind('/') + 1);
	EXPECT_STREQ(info.volume_name, leaf.c_str());
	EXPECT_EQ(info.flags & B_FS_IS_READONLY, 0u);
	EXPECT_EQ(info.flags & B_FS_IS_PERSISTENT, 0u);
	EXPECT_GT(info.total_blocks, 0);
	EXPECT_EQ(info.block_size * info.total_blocks, 1024 * 1024);

	// Remounted read-only, the cached table notices without a restart.
	ASSERT_TRUE(scratch.remount(MS_RDONLY));
	ASSERT_EQ(MountTable::FindVolume(device, &entry), B_OK);
	EXPECT_TRUE(entry.ReadOnly());
	ASSERT_EQ(MountTable::FillInfo(entry, &info), B_OK);
	EXPECT_NE(info.flags & B_FS_IS_READONLY, 0u);
}

TEST(MountTableTest, UnmountedVolumeIsGone)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	int32 device = -1;
	{
		nodetest::ScopedMount scratch("tmpfs", "size=1m");
		ASSERT_TRUE(scratch.mounted()) << strerror(scratch.error());
		struct stat root;
		ASSERT_EQ(stat(scratch.path().c_str(), &root), 0);
		device = device_id_from_linux(root.st_dev);
		MountEntry entry;
		ASSERT_EQ(MountTable::FindVolume(device, &entry), B_OK);
	}
	MountEntry entry;
	EXPECT_EQ(MountTable::FindVolume(device, &entry), B_DEVICE_NOT_FOUND);
}

}  // namespace
