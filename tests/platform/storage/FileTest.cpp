// BFile open modes and data access on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>

#include <Entry.h>
#include <File.h>

#include "TestEnvironment.h"

namespace {

// Drives BFile against real files in temporary directories, checking status codes, byte counts and
// contents. The first test reuses one BFile through successive SetTo calls, so each step depends
// on what the previous one left on disk. The others cover offsets and size, then opening through
// an entry_ref. Where saved contents matter, the file is released with Unset and read back by a
// separate helper.
TEST(File, OpenModes)
{
	test::TempDir dir;
	std::string path = dir.file("settings");
	BFile file;
	EXPECT_EQ(file.SetTo(path.c_str(), B_READ_ONLY), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(file.InitCheck(), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(file.SetTo(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE), B_OK);
	EXPECT_TRUE(file.IsWritable());
	EXPECT_FALSE(file.IsReadable());
	ASSERT_EQ(file.Write("a longer first content", 22), 22);
	char buffer[32];
	EXPECT_LT(file.Read(buffer, sizeof(buffer)), 0) << "a write-only file must refuse reads";

	// Saving again over a longer file leaves no old bytes behind.
	ASSERT_EQ(file.SetTo(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE), B_OK);
	ASSERT_EQ(file.Write("short", 5), 5);
	file.Unset();
	EXPECT_EQ(test::read_file(path), "short");

	// The file exists by now, so the exclusive create must fail and leave "short" in place for the
	// append below.
	EXPECT_EQ(file.SetTo(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS),
		B_FILE_EXISTS);
	ASSERT_EQ(file.SetTo(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END), B_OK);
	ASSERT_EQ(file.Write("+end", 4), 4);
	file.Unset();
	EXPECT_EQ(test::read_file(path), "short+end");

	EXPECT_EQ(file.SetTo(dir.path().c_str(), B_READ_ONLY), B_IS_A_DIRECTORY);
}

TEST(File, PositionedAccessAndSize)
{
	test::TempDir dir;
	BFile file(dir.file("data").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// Four bytes at offset 4 of an empty file give a size of 4 + 4 = 8, while the position that
	// Write uses stays at 0.
	ASSERT_EQ(file.WriteAt(4, "tail", 4), 4);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(file.Position(), 0);
	ASSERT_EQ(file.Write("head", 4), 4);
	EXPECT_EQ(file.Position(), 4);
	// Two before the end of 8 is 6, so the 8-byte read gets just "il"; the zeroed buffer supplies
	// the terminator.
	EXPECT_EQ(file.Seek(-2, SEEK_END), 6);
	char buffer[8] = {};
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2);
	EXPECT_STREQ(buffer, "il");
	EXPECT_EQ(file.ReadAt(0, buffer, 8), 8);
	EXPECT_EQ(std::string(buffer, 8), "headtail");
	ASSERT_EQ(file.SetSize(2), B_OK);
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 2);

	// As a BPositionIO, which the message flattening code writes into.
	BPositionIO* io = &file;
	ASSERT_EQ(io->Seek(0, SEEK_SET), 0);
	// This consumes the whole truncated file, so even one more byte has to be an error.
	EXPECT_EQ(io->ReadExactly(buffer, 2), B_OK);
	EXPECT_EQ(io->ReadExactly(buffer, 1), B_ERROR);
}

TEST(File, OpensByRefFollowingLinksAndKeepsNodeCalls)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("target"), "content"));
	ASSERT_EQ(symlink("target", dir.file("link").c_str()), 0);
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(dir.file("link").c_str(), &ref), B_OK);
	BFile file(&ref, B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	char buffer[8] = {};
	EXPECT_EQ(file.Read(buffer, 7), 7);
	EXPECT_STREQ(buffer, "content");
	EXPECT_STREQ(file.Path(), dir.file("target").c_str());
	EXPECT_TRUE(file.IsFile());
}

}  // namespace
