#include <TypeDatabase.h>

#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

using platform::TypeDatabase;

TEST(TypeDatabase, RoundTripUnderXdgDataHome)
{
	const char value[] = "/usr/bin/true";
	ASSERT_EQ(TypeDatabase::Write("application/x-vnd.Test-App", TypeDatabase::kAppPath, value, sizeof(value)), B_OK);
	std::vector<uint8> read;
	// Types are case-insensitive.
	ASSERT_EQ(TypeDatabase::Read("application/x-vnd.test-app", TypeDatabase::kAppPath, &read), B_OK);
	EXPECT_EQ(std::string(read.begin(), read.end()), std::string(value, sizeof(value)));
	EXPECT_EQ(test::read_file(std::string(getenv("XDG_DATA_HOME"))
				  + "/huemark-platform/types/application/x-vnd.test-app/app_path"),
		std::string(value, sizeof(value)));
	EXPECT_EQ(TypeDatabase::Remove("application/x-vnd.test-app", TypeDatabase::kAppPath), B_OK);
	EXPECT_EQ(TypeDatabase::Read("application/x-vnd.test-app", TypeDatabase::kAppPath, &read), B_ENTRY_NOT_FOUND);
}

TEST(TypeDatabase, RejectsTypesThatWouldLeaveTheDatabase)
{
	for (const char* bad : {"", "..", "../etc", "text/../../x", "a/b/c", "text/", "/text", "text/pl ain",
			 "text/..", "text/."}) {
		EXPECT_FALSE(TypeDatabase::IsValidType(bad)) << bad;
		EXPECT_EQ(TypeDatabase::Write(bad, "p", "x", 1), B_BAD_VALUE) << bad;
	}
	EXPECT_TRUE(TypeDatabase::IsValidType("text"));
	EXPECT_TRUE(TypeDatabase::IsValidType("application/x-vnd.be-directory"));
	EXPECT_EQ(TypeDatabase::Write("text/plain", "../escape", "x", 1), B_BAD_VALUE);
}

TEST(TypeDatabase, IconForTypePropertyHasNoSlash)
{
	EXPECT_EQ(TypeDatabase::IconForTypeProperty("application/x-vnd.Be-directory", true),
		"icon_for_large:application|x-vnd.be-directory");
}

TEST(TypeDatabase, UnchangedValueIsNotRewritten)
{
	const char value[] = "same";
	ASSERT_EQ(TypeDatabase::Write("text/x-same", "p", value, sizeof(value)), B_OK);
	std::string path = std::string(getenv("XDG_DATA_HOME")) + "/huemark-platform/types/text/x-same/p";
	struct stat before, after;
	ASSERT_EQ(stat(path.c_str(), &before), 0);
	ASSERT_EQ(TypeDatabase::Write("text/x-same", "p", value, sizeof(value)), B_OK);
	ASSERT_EQ(stat(path.c_str(), &after), 0);
	EXPECT_EQ(before.st_ino, after.st_ino) << "an equal value was written again";
	ASSERT_EQ(TypeDatabase::Write("text/x-same", "p", "other", 5), B_OK);
	EXPECT_EQ(test::read_file(path), "other");
}

// Within a read cache a property is read from disk once, a missing one
// included: a file another process puts there meanwhile is seen by the
// next scope only, while this process's own writes and removals are seen
// at once.
TEST(TypeDatabase, ReadCacheRemembersUntilItsScopeEndsAndFollowsOwnWrites)
{
	const char* type = "application/x-vnd.test-cached";
	const std::string folder = std::string(getenv("XDG_DATA_HOME"))
		+ "/huemark-platform/types/application/x-vnd.test-cached";
	std::vector<uint8> read;
	{
		TypeDatabase::ReadCache cache;
		ASSERT_EQ(TypeDatabase::Read(type, "outside", &read), B_ENTRY_NOT_FOUND);
		ASSERT_EQ(TypeDatabase::Write(type, "own", "1", 1), B_OK);
		ASSERT_TRUE(test::write_file(folder + "/outside", "2"));
		EXPECT_EQ(TypeDatabase::Read(type, "outside", &read), B_ENTRY_NOT_FOUND);
		ASSERT_EQ(TypeDatabase::Read(type, "own", &read), B_OK);
		EXPECT_EQ(std::string(read.begin(), read.end()), "1");
		ASSERT_EQ(TypeDatabase::Write(type, "own", "3", 1), B_OK);
		ASSERT_EQ(TypeDatabase::Read(type, "own", &read), B_OK);
		EXPECT_EQ(std::string(read.begin(), read.end()), "3");
		ASSERT_EQ(TypeDatabase::Remove(type, "own"), B_OK);
		EXPECT_EQ(TypeDatabase::Read(type, "own", &read), B_ENTRY_NOT_FOUND);
	}
	ASSERT_EQ(TypeDatabase::Read(type, "outside", &read), B_OK);
	EXPECT_EQ(std::string(read.begin(), read.end()), "2");
}
