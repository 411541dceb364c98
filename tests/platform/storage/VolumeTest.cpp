/*
 * Checks what the volume calls report about the root volume, about the devices next_dev lists, and
 * about a tmpfs mounted for the test. The device number ties them together: dev_for_path finds it
 * from a path, and BVolume and fs_stat_dev take it to describe the volume.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

#include <Errors.h>
#include <FsInfo.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "NodeTestSupport.h"

TEST(VolumeTest, BootVolumeIsTheVolumeOfRoot)
{
	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	EXPECT_EQ(boot.Device(), dev_for_path("/"));
	EXPECT_STREQ(boot.MountPoint(), "/");
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(boot.GetName(name), B_OK);
	// The zeroed buffer and the length one short of it keep the name terminated even if
	// gethostname cuts it off.
	char host[256] = {};
	gethostname(host, sizeof(host) - 1);
	// Without a published label, "/" is named after the machine.
	if (access("/dev/disk/by-label", F_OK) != 0) {
		EXPECT_STREQ(name, host);
	} else {
		EXPECT_GT(strlen(name), 0u);
	}
	EXPECT_TRUE(boot.KnowsAttr()) << "/ is ext4 here, which takes user attributes";
	EXPECT_TRUE(boot.KnowsQuery());
	EXPECT_GT(boot.Capacity(), 0);
}

TEST(VolumeTest, NextDevEndsAndEveryDeviceStats)
{
	int32 cookie = 0;
	int32 device;
	int count = 0;
	bool sawBoot = false;
	// The cookie starts at 0 and carries the position from call to call; a negative device ends
	// the list.
	while ((device = next_dev(&cookie)) >= 0 && count < 1000) {
		fs_info info;
		EXPECT_EQ(fs_stat_dev(device, &info), B_OK);
		EXPECT_EQ(info.dev, device);
		sawBoot = sawBoot || device == dev_for_path("/");
		count++;
	}
	// Tells a real end from the limit of 1000, which would leave a valid device here.
	EXPECT_LT(device, 0);
	EXPECT_TRUE(sawBoot);

	fs_info info;
	EXPECT_EQ(fs_stat_dev(0x7ffffff0, &info), B_DEVICE_NOT_FOUND);
	BVolume missing(0x7ffffff0);
	EXPECT_EQ(missing.InitCheck(), B_DEVICE_NOT_FOUND);
	EXPECT_FALSE(missing.KnowsAttr());
}

TEST(VolumeTest, TmpfsVolumeFlagsFollowTheMount)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount mount("tmpfs", "size=1m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	BVolume volume(device);
	ASSERT_EQ(volume.InitCheck(), B_OK);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(volume.GetName(name), B_OK);
	// The volume takes its name from the last part of its mount point: /tmp/huemark-mnt-abc123
	// would give "huemark-mnt-abc123".
	EXPECT_EQ(mount.path().substr(mount.path().find_last_of('/') + 1), name);
	EXPECT_TRUE(volume.KnowsAttr());
	EXPECT_FALSE(volume.IsReadOnly());
	EXPECT_FALSE(volume.IsPersistent());
	fs_info info;
	ASSERT_EQ(fs_stat_dev(device, &info), B_OK);
	EXPECT_STREQ(info.fsh_name, "tmpfs");
	EXPECT_EQ(mount.path(), info.mount_point);

	ASSERT_TRUE(mount.remount(MS_RDONLY));
	// Made anew after the remount, so the test does not rely on the earlier object noticing the
	// change.
	BVolume readOnly(device);
	EXPECT_TRUE(readOnly.IsReadOnly());
	EXPECT_TRUE(readOnly.KnowsAttr()) << "probing must not need a write";
}
