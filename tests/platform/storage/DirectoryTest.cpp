// BDirectory: creating folders (saying whether they existed), walking
// entries, and create_directory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/stat.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include "TestEnvironment.h"

namespace {

TEST(Directory, CreateDirectoryReportsAnExistingOne)
{
	test::TempDir dir;
	BDirectory parent(dir.path().c_str());
	ASSERT_EQ(parent.InitCheck(), B_OK);
	BDirectory made;
	ASSERT_EQ(parent.CreateDirectory("Tovarra", &made), B_OK);
	EXPECT_EQ(made.InitCheck(), B_OK);
	EXPECT_TRUE(made.IsDirectory());
	EXPECT_EQ(parent.CreateDirectory("Tovarra", nullptr), B_FILE_EXISTS);
	BDirectory existing;
	EXPECT_EQ(parent.CreateDirectory("Tovarra", &existing), B_FILE_EXISTS);
	EXPECT_EQ(existing.InitCheck(), B_OK);
	EXPECT_EQ(parent.CreateDirectory("no/such/parent", nullptr), B_ENTRY_NOT_FOUND);

	ASSERT_TRUE(test::write_file(dir.file("plain"), "x"));
	EXPECT_EQ(BDirectory(dir.file("plain").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BDirectory(dir.file("missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(Directory, WalksEveryEntryOnce)
{
	test::TempDir dir;
	for (const char* name : {"a", "b c", "é"})
		ASSERT_TRUE(test::write_file(dir.file(name), "x"));
	ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
	BDirectory folder(dir.path().c_str());
	std::set<std::string> names;
	entry_ref ref;
	while (folder.GetNextRef(&ref) == B_OK) {
		names.insert(ref.name);
		EXPECT_TRUE(BEntry(&ref).Exists()) << ref.name;
	}
	EXPECT_EQ(names, (std::set<std::string>{"a", "b c", "é", "sub"}));
	EXPECT_EQ(folder.CountEntries(), 4);
	ASSERT_EQ(folder.Rewind(), B_OK);
	BEntry entry;
	EXPECT_EQ(folder.GetNextEntry(&entry), B_OK);
}

TEST(Directory, CreateNestedDirectoriesAndFiles)
{
	test::TempDir dir;
	std::string deep = dir.file("one/two/three");
	ASSERT_EQ(create_directory(deep.c_str(), 0755), B_OK);
	EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
	EXPECT_TRUE(BEntry(deep.c_str()).IsDirectory());
	ASSERT_TRUE(test::write_file(dir.file("file"), "x"));
	EXPECT_EQ(create_directory(dir.file("file/below").c_str(), 0755), B_NOT_A_DIRECTORY);

	BDirectory folder(deep.c_str());
	BFile file;
	ASSERT_EQ(folder.CreateFile("new", &file, true), B_OK);
	EXPECT_EQ(folder.CreateFile("new", nullptr, true), B_FILE_EXISTS);
	EXPECT_TRUE(folder.Contains("new"));
}

}  // namespace
