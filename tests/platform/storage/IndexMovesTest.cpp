// Index entries follow their files through renames and moves: a renamed
// file, the files below a renamed directory, and a file replaced by a move.
#include <gtest/gtest.h>

#include <Entry.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <EntryRef.h>
#include <Errors.h>
#include <FsInfo.h>
#include <IndexHooks.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "../../../platform/storage/IndexRegistry.h"
#include "IndexDatabase.h"
#include "NodeTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr const char* kLabel = "META:label";

class IndexMovesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		struct stat root;
		ASSERT_EQ(stat(fDir.path().c_str(), &root), 0);
		fDevice = device_id_from_linux(root.st_dev);
		status_t status = fs_create_index(fDevice, kLabel, B_STRING_TYPE, 0);
		ASSERT_TRUE(status == B_OK || status == B_FILE_EXISTS) << status;
	}

	std::string Make(const std::string& relative, const char* label)
	{
		std::string path = fDir.file(relative);
		struct stat existing;
		if (lstat(path.c_str(), &existing) != 0) {
			int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			EXPECT_GE(fd, 0) << path;
			close(fd);
		}
		BNode node(path.c_str());
		EXPECT_EQ(node.WriteAttr(kLabel, B_STRING_TYPE, 0, label, strlen(label) + 1),
			static_cast<ssize_t>(strlen(label) + 1));
		return path;
	}

	// Renames as BEntry does, then reports the move.
	void Move(const std::string& from, const std::string& to)
	{
		ASSERT_EQ(rename(fDir.file(from).c_str(), fDir.file(to).c_str()), 0);
		std::string path = fDir.file(to);
		struct stat node;
		ASSERT_EQ(lstat(path.c_str(), &node), 0);
		std::string old = fDir.file(from);
		EXPECT_EQ(platform::index_note_entry_moved(old.c_str(),
					  platform::NodeLocation{path.c_str(), &node}),
			B_OK);
	}

	// The matches under the test's directory, as paths relative to it.
	std::vector<std::string> Matches(const char* predicate)
	{
		BVolume volume(fDevice);
		BQuery query;
		EXPECT_EQ(query.SetVolume(&volume), B_OK);
		EXPECT_EQ(query.SetPredicate(predicate), B_OK);
		EXPECT_EQ(query.Fetch(), B_OK);
		std::vector<std::string> found;
		entry_ref ref;
		std::string prefix = fDir.path() + "/";
		while (query.GetNextRef(&ref) == B_OK) {
			std::string path = std::string(ref.directory_path()) + "/" + ref.name;
			if (path.compare(0, prefix.size(), prefix) == 0)
				found.push_back(path.substr(prefix.size()));
		}
		std::sort(found.begin(), found.end());
		return found;
	}

	test::TempDir fDir;
	int32 fDevice = -1;
};

TEST_F(IndexMovesTest, RenamedAndMovedFileStaysFound)
{
	Make("a", "red");
	ASSERT_EQ(mkdir(fDir.file("sub").c_str(), 0755), 0);
	EXPECT_EQ(Matches("'META:label'='*'"), std::vector<std::string>{"a"});

	Move("a", "b");
	EXPECT_EQ(Matches("'META:label'='*'"), std::vector<std::string>{"b"});
	Move("b", "sub/c");
	EXPECT_EQ(Matches("META:label=red"), std::vector<std::string>{"sub/c"});
	// The entry also answers for its new name.
	EXPECT_EQ(Matches("META:label=red && name=c"), std::vector<std::string>{"sub/c"});
}

TEST_F(IndexMovesTest, EntryRenamedIntoAnotherDirectoryStaysFound)
{
	// A move to another directory cannot be found again by inode in the old
	// one: BEntry::Rename itself must tell the index.
	Make("a", "red");
	ASSERT_EQ(mkdir(fDir.file("elsewhere").c_str(), 0755), 0);
	BEntry entry(fDir.file("a").c_str());
	ASSERT_EQ(entry.Rename(fDir.file("elsewhere/moved").c_str()), B_OK);
	EXPECT_EQ(Matches("META:label=red"), std::vector<std::string>{"elsewhere/moved"});
}

TEST_F(IndexMovesTest, RenamedDirectoryCarriesEverythingBelowIt)
{
	ASSERT_EQ(mkdir(fDir.file("d").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(fDir.file("d/e").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(fDir.file("d2").c_str(), 0755), 0);
	Make("d/x", "red");
	Make("d/e/y", "red");
	// Shares the prefix "d" but is not below it.
	Make("d2/z", "red");
	// The directory itself is labelled too.
	Make("d", "blue");

	Move("d", "renamed");
	std::vector<std::string> expected = {"d2/z", "renamed", "renamed/e/y", "renamed/x"};
	EXPECT_EQ(Matches("'META:label'='*'"), expected);
}

TEST_F(IndexMovesTest, FileReplacedByAMoveLeavesTheIndex)
{
	Make("p", "red");
	Make("q", "blue");
	Move("p", "q");
	// Once, though two entries had been written through the path "q".
	EXPECT_EQ(Matches("'META:label'='*'"), std::vector<std::string>{"q"});
	EXPECT_EQ(Matches("META:label=blue"), std::vector<std::string>{});
}

TEST(IndexMovesHookTest, VolumeWithoutIndexesIsLeftAlone)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount scratch("tmpfs", "size=1m");
	ASSERT_TRUE(scratch.mounted());
	std::string from = scratch.file("one");
	std::string to = scratch.file("two");
	int fd = open(from.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
	ASSERT_GE(fd, 0);
	close(fd);
	ASSERT_EQ(rename(from.c_str(), to.c_str()), 0);
	struct stat node;
	ASSERT_EQ(lstat(to.c_str(), &node), 0);
	EXPECT_EQ(platform::index_note_entry_moved(from.c_str(),
				  platform::NodeLocation{to.c_str(), &node}),
		B_OK);
	platform::VolumeIndexFiles files;
	ASSERT_EQ(platform::IndexRegistry::Shared().FilesFor(device_id_from_linux(node.st_dev),
				  &files),
		B_OK);
	EXPECT_NE(access(files.database.c_str(), F_OK), 0) << "no database for a move";

	EXPECT_EQ(platform::index_note_entry_moved("relative",
				  platform::NodeLocation{to.c_str(), &node}),
		B_BAD_VALUE);
}

}  // namespace

// A database made before moves searched entries by path has no path lookup;
// the first move adds it, and moves and replacements work as on a new one.
TEST_F(IndexMovesTest, DatabaseWithoutThePathLookupGetsItFromTheFirstMove)
{
	Make("p", "red");
	Make("q", "blue");
	indextest::IndexDatabase database(fDevice);
	ASSERT_TRUE(database.IsOpen());
	auto lookups = [&database] {
		return database.Integer(
			"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'entries_by_path'");
	};
	ASSERT_EQ(database.Execute("DROP INDEX IF EXISTS entries_by_path"), SQLITE_OK);
	ASSERT_EQ(lookups(), 0);

	Move("p", "r");
	EXPECT_EQ(lookups(), 1);
	EXPECT_EQ(Matches("META:label=red"), std::vector<std::string>{"r"});
	Move("r", "q");
	EXPECT_EQ(Matches("'META:label'='*'"), std::vector<std::string>{"q"});
	EXPECT_EQ(Matches("META:label=blue"), std::vector<std::string>{});
}
