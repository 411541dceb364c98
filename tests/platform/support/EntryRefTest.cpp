#include <EntryRef.h>

#include <sys/sysmacros.h>

#include <gtest/gtest.h>

TEST(EntryRef, CopyKeepsNameAndPathIndependently)
{
	entry_ref ref(7, 42, "file name");
	ASSERT_EQ(ref.set_directory_path("/tmp/dir"), B_OK);
	entry_ref copy(ref);
	ref.set_name("other");
	ref.set_directory_path(nullptr);
	EXPECT_STREQ(copy.name, "file name");
	EXPECT_STREQ(copy.directory_path(), "/tmp/dir");
	EXPECT_EQ(copy.device, 7);
	EXPECT_EQ(copy.directory, 42);
	copy = copy;  // self-assignment keeps the strings
	EXPECT_STREQ(copy.name, "file name");
	EXPECT_NE(copy, ref);
	ref.set_name("file name");
	EXPECT_EQ(copy, ref);  // equality ignores the path, as refs compare by entry
	EXPECT_EQ(ref.set_directory_path("relative/dir"), B_BAD_VALUE);
}

TEST(EntryRef, CompactDeviceIdsAreDistinctAndNonNegative)
{
	struct Case {
		unsigned int major, minor;
		int32 expected;
	} cases[] = {{0, 0, 0}, {8, 1, (8 << 20) | 1}, {0, 52, 52}, {259, 3, (259 << 20) | 3},
		{2047, 0xfffff, (2047 << 20) | 0xfffff}};
	for (const Case& c : cases) {
		int32 id = device_id_from_linux(makedev(c.major, c.minor));
		EXPECT_EQ(id, c.expected);
		EXPECT_GE(id, 0);
	}
}
