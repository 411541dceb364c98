#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/mount.h>

#include <Errors.h>
#include <FsInfo.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

namespace {

int count_labelled(int32 device)
{
	BVolume volume(device);
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate("'META:label'='*'");
	if (query.Fetch() != B_OK)
		return -1;
	entry_ref ref;
	int count = 0;
	while (query.GetNextRef(&ref) == B_OK)
		count++;
	return count;
}

void label(const std::string& path, const char* value)
{
	test::write_file(path, "x");
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, value, strlen(value) + 1),
		static_cast<ssize_t>(strlen(value) + 1));
}

#define REQUIRE_ROOT() \
	if (!test::running_as_root()) \
		GTEST_SKIP() << "mounting a tmpfs needs root"

}  // namespace

TEST(IndexStoreTest, CreateStatRemove)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	index_info info;
	EXPECT_EQ(fs_stat_index(device, "META:label", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fs_remove_index(device, "META:label"), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	EXPECT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_FILE_EXISTS);
	EXPECT_EQ(fs_create_index(device, "META:label", B_INT32_TYPE, 0), B_FILE_EXISTS);
	ASSERT_EQ(fs_stat_index(device, "META:label", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<uint32>(B_STRING_TYPE));
	EXPECT_EQ(info.size, 0);
	ASSERT_EQ(fs_create_index(device, "Count", B_INT32_TYPE, 0), B_OK);
	ASSERT_EQ(fs_stat_index(device, "Count", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<uint32>(B_INT32_TYPE));
	ASSERT_EQ(fs_remove_index(device, "META:label"), B_OK);
	EXPECT_EQ(fs_stat_index(device, "META:label", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fs_stat_index(device, "Count", &info), B_OK) << "the other index stays";

	EXPECT_EQ(fs_create_index(device, "", B_STRING_TYPE, 0), B_BAD_VALUE);
	EXPECT_EQ(fs_create_index(device, "x", B_RAW_TYPE, 0), B_BAD_VALUE);
	EXPECT_EQ(fs_create_index(0x7ffffff0, "x", B_STRING_TYPE, 0), B_DEVICE_NOT_FOUND);
}

TEST(IndexStoreTest, ReadOnlyVolumeRefusesIndex)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=1m");
	ASSERT_TRUE(mount.mounted());
	ASSERT_TRUE(mount.remount(MS_RDONLY));
	int32 device = dev_for_path(mount.path().c_str());
	EXPECT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_READ_ONLY_DEVICE);
}

TEST(IndexStoreTest, HoldsOnlyValuesWrittenAfterCreation)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	label(mount.file("before"), "Hot");
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	EXPECT_EQ(count_labelled(device), 0);
	label(mount.file("after"), "Hot");
	EXPECT_EQ(count_labelled(device), 1);
	// Rewriting the earlier file's label, as reindexing does, enters it.
	label(mount.file("before"), "Hot");
	EXPECT_EQ(count_labelled(device), 2);
	BNode node(mount.file("after").c_str());
	ASSERT_EQ(node.RemoveAttr("META:label"), B_OK);
	EXPECT_EQ(count_labelled(device), 1);
	// A value of another type than the index's leaves the index.
	int32 number = 5;
	BNode before(mount.file("before").c_str());
	ASSERT_EQ(before.WriteAttr("META:label", B_INT32_TYPE, 0, &number, sizeof(number)), 4);
	EXPECT_EQ(count_labelled(device), 0);
}

TEST(IndexStoreTest, TwoTmpfsMountsAndARemountAreSeparate)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount first("tmpfs", "size=4m");
	nodetest::ScopedMount second("tmpfs", "size=4m");
	ASSERT_TRUE(first.mounted() && second.mounted());
	int32 a = dev_for_path(first.path().c_str());
	int32 b = dev_for_path(second.path().c_str());
	ASSERT_EQ(fs_create_index(a, "META:label", B_STRING_TYPE, 0), B_OK);
	index_info info;
	EXPECT_EQ(fs_stat_index(b, "META:label", &info), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(fs_create_index(b, "META:label", B_STRING_TYPE, 0), B_OK);
	label(first.file("one"), "Hot");
	label(first.file("two"), "Hot");
	label(second.file("three"), "Hot");
	EXPECT_EQ(count_labelled(a), 2);
	EXPECT_EQ(count_labelled(b), 1);

	// Same place, new file system: the old index must not come back, even
	// when the kernel hands out the same device number again.
	std::string place = first.path();
	ASSERT_EQ(umount2(place.c_str(), 0), 0);
	ASSERT_EQ(mount("tmpfs", place.c_str(), "tmpfs", 0, "size=4m"), 0);
	int32 again = dev_for_path(place.c_str());
	EXPECT_EQ(fs_stat_index(again, "META:label", &info), B_ENTRY_NOT_FOUND);
	label(place + "/one", "Hot");
	EXPECT_EQ(count_labelled(again), -1) << "no index, so the query fails";
}

TEST(IndexStoreTest, ConcurrentWritersLoseNoUpdate)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(90);
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	constexpr int kWriters = 6;
	constexpr int kFilesEach = 60;
	std::vector<pid_t> children;
	for (int w = 0; w < kWriters; w++) {
		std::vector<std::string> arguments = {"burst"};
		for (int f = 0; f < kFilesEach; f++) {
			std::string path = mount.file("w" + std::to_string(w) + "-" + std::to_string(f));
			test::write_file(path, "x");
			arguments.push_back(path);
		}
		pid_t child = fork();
		if (child == 0)
			_exit(voltest::run_writer(arguments));
		children.push_back(child);
	}
	for (pid_t child : children) {
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
	}
	EXPECT_EQ(count_labelled(device), kWriters * kFilesEach);
}
