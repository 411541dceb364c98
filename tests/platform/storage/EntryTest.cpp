// BEntry and entry_ref on real directories: refs that round-trip, refs that
// went stale (which must fail and never reach another file), links with and
// without traversal, and entries that do not exist yet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <Path.h>
#include <RefFolderCheck.h>

#include "TestEnvironment.h"

namespace {

TEST(Entry, RefRoundTripsAndDescribesTheParent)
{
	test::TempDir dir;
	std::string path = dir.file("file name é");
	ASSERT_TRUE(test::write_file(path, "x"));
	BEntry entry(path.c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);

	struct stat parent;
	ASSERT_EQ(stat(dir.path().c_str(), &parent), 0);
	EXPECT_EQ(ref.device, device_id_from_linux(parent.st_dev));
	EXPECT_EQ(ref.directory, static_cast<int64>(parent.st_ino));
	EXPECT_STREQ(ref.name, "file name é");

	BEntry again(&ref);
	ASSERT_EQ(again.InitCheck(), B_OK);
	BPath back;
	ASSERT_EQ(again.GetPath(&back), B_OK);
	EXPECT_STREQ(back.Path(), path.c_str());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(again.GetName(name), B_OK);
	EXPECT_STREQ(name, "file name é");

	entry_ref viaPath;
	ASSERT_EQ(get_ref_for_path(path.c_str(), &viaPath), B_OK);
	EXPECT_EQ(viaPath, ref);
}

TEST(Entry, StaleRefsFailAndNeverReachAnotherFile)
{
	test::TempDir dir;
	std::string folder = dir.file("folder");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	ASSERT_TRUE(test::write_file(folder + "/f", "old"));
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((folder + "/f").c_str(), &ref), B_OK);
	// A ref as a query gives it, naming the node it saw; resolved once, so
	// the folder is one this thread knows.
	entry_ref hinted = ref;
	struct stat st;
	ASSERT_EQ(stat((folder + "/f").c_str(), &st), 0);
	hinted.set_node_hint(static_cast<int64>(st.st_ino));
	ASSERT_EQ(BNode(&hinted).InitCheck(), B_OK);

	// The folder is replaced by another one of the same name holding a file
	// of the same name: neither ref may lead there.
	ASSERT_EQ(rename(folder.c_str(), dir.file("moved").c_str()), 0);
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	ASSERT_TRUE(test::write_file(folder + "/f", "new"));
	BEntry entry(&ref);
	EXPECT_EQ(entry.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(entry.Exists());
	BPath path(&ref);
	EXPECT_EQ(path.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BNode(&hinted).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry(&hinted).InitCheck(), B_ENTRY_NOT_FOUND);

	entry_ref climbing = ref;
	ASSERT_EQ(get_ref_for_path((dir.file("moved") + "/f").c_str(), &climbing), B_OK);
	climbing.set_name("../moved/f");
	EXPECT_EQ(BEntry(&climbing).InitCheck(), B_BAD_VALUE);

	entry_ref pathless(ref.device, ref.directory, "f");
	EXPECT_EQ(BEntry(&pathless).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(Entry, AbsentEntriesAndRelativePaths)
{
	test::TempDir dir;
	BEntry missing(dir.file("not yet").c_str());
	EXPECT_EQ(missing.InitCheck(), B_OK);
	EXPECT_FALSE(missing.Exists());
	entry_ref ref;
	EXPECT_EQ(missing.GetRef(&ref), B_OK);

	EXPECT_EQ(BEntry(dir.file("no dir/leaf").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);

	ASSERT_TRUE(test::write_file(dir.file("here"), "x"));
	char* saved = getcwd(nullptr, 0);
	ASSERT_EQ(chdir(dir.path().c_str()), 0);
	BEntry relative("here");
	EXPECT_EQ(chdir(saved), 0);
	free(saved);
	ASSERT_EQ(relative.InitCheck(), B_OK);
	EXPECT_TRUE(relative.Exists());
	EXPECT_STREQ(relative.Path(), dir.file("here").c_str());
}

TEST(Entry, LinksWithAndWithoutTraversal)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("target"), "x"));
	ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
	ASSERT_EQ(symlink("../target", dir.file("sub/link").c_str()), 0);
	ASSERT_EQ(symlink("missing", dir.file("dangling").c_str()), 0);

	BEntry link(dir.file("sub/link").c_str(), false);
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_STREQ(link.Path(), dir.file("sub/link").c_str());
	BEntry followed(dir.file("sub/link").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	EXPECT_STREQ(followed.Path(), dir.file("target").c_str());

	entry_ref ref;
	ASSERT_EQ(link.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.name, "link");
	EXPECT_STREQ(BEntry(&ref, true).Path(), dir.file("target").c_str());

	BEntry dangling(dir.file("dangling").c_str(), false);
	EXPECT_EQ(dangling.InitCheck(), B_OK);
	EXPECT_TRUE(dangling.Exists());
	EXPECT_EQ(BEntry(dir.file("dangling").c_str(), true).InitCheck(), B_ENTRY_NOT_FOUND);
}

// Folders found canonical once are remembered; a folder replaced by a link
// afterwards must be resolved again, never answered from the earlier lookup.
TEST(Entry, FolderReplacedByALinkAfterAnEarlierLookup)
{
	test::TempDir dir;
	ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(dir.file("c").c_str(), 0755), 0);
	ASSERT_TRUE(test::write_file(dir.file("a/f"), "old"));
	ASSERT_TRUE(test::write_file(dir.file("c/f"), "new"));
	std::string through = dir.file("a/f");
	ASSERT_STREQ(BEntry(through.c_str(), true).Path(), through.c_str());
	ASSERT_STREQ(BEntry(through.c_str(), false).Path(), through.c_str());
	entry_ref before;
	ASSERT_EQ(get_ref_for_path(through.c_str(), &before), B_OK);

	ASSERT_EQ(rename(dir.file("a").c_str(), dir.file("moved").c_str()), 0);
	ASSERT_EQ(symlink("c", dir.file("a").c_str()), 0);

	EXPECT_STREQ(BEntry(through.c_str(), true).Path(), dir.file("c/f").c_str());
	EXPECT_STREQ(BEntry(through.c_str(), false).Path(), dir.file("c/f").c_str());
	BNode node(through.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	EXPECT_STREQ(node.Path(), dir.file("c/f").c_str());
	struct stat st;
	ASSERT_EQ(stat(dir.file("c/f").c_str(), &st), 0);
	struct stat got;
	ASSERT_EQ(node.GetStat(&got), B_OK);
	EXPECT_EQ(got.st_ino, st.st_ino);
	// The old ref's folder is now another one: stale, for entries and nodes.
	EXPECT_EQ(BEntry(&before, true).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BNode(&before).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(Entry, ModificationTimeOfTheEntryItself)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("target"), "x"));
	ASSERT_EQ(symlink("target", dir.file("link").c_str()), 0);
	const time_t when = 1000000000;

	BEntry link(dir.file("link").c_str(), false);
	ASSERT_EQ(link.SetModificationTime(when), B_OK);
	struct stat st;
	ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
	EXPECT_EQ(st.st_mtime, when);
	ASSERT_EQ(stat(dir.file("target").c_str(), &st), 0);
	EXPECT_NE(st.st_mtime, when) << "the link's time must not reach its target";

	BEntry followed(dir.file("link").c_str(), true);
	ASSERT_EQ(followed.SetModificationTime(when + 5), B_OK);
	time_t got = 0;
	ASSERT_EQ(followed.GetModificationTime(&got), B_OK);
	EXPECT_EQ(got, when + 5);

	EXPECT_EQ(BEntry(dir.file("absent").c_str()).SetModificationTime(when), B_ENTRY_NOT_FOUND);
}

TEST(Entry, ParentRemoveAndRename)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("a"), "x"));
	ASSERT_TRUE(test::write_file(dir.file("taken"), "y"));
	BEntry entry(dir.file("a").c_str());
	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), dir.path().c_str());
	EXPECT_EQ(BEntry("/").GetParent(&parent), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(entry.Rename("taken"), B_FILE_EXISTS);
	EXPECT_EQ(test::read_file(dir.file("taken")), "y");
	ASSERT_EQ(entry.Rename("b"), B_OK);
	EXPECT_STREQ(entry.Path(), dir.file("b").c_str());
	ASSERT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(entry.Exists());
}

// A run of refs of one folder checks the folder once; the files resolve as
// they would one by one, and a folder that goes away or turns into a file
// in the middle fails the rest with the status a ref resolved alone gets.
TEST(Entry, RefsOfOneFolderResolveAsAloneAfterItsOneCheck)
{
	struct Change {
		const char* what;
		void (*apply)(const std::string& folder, const std::string& aside);
	};
	const Change changes[] = {
		{"removed", [](const std::string& folder, const std::string&) {
			 for (const char* leaf : {"/a", "/b", "/c"})
				 unlink((folder + leaf).c_str());
			 rmdir(folder.c_str());
		 }},
		{"replaced by a file", [](const std::string& folder, const std::string& aside) {
			 rename(folder.c_str(), aside.c_str());
			 test::write_file(folder, "not a folder");
		 }},
	};
	for (const Change& change : changes) {
		SCOPED_TRACE(change.what);
		test::TempDir dir;
		// Reached through a link, so the folder's canonical path differs
		// from the refs' own.
		std::string folder = dir.file("folder");
		ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
		ASSERT_EQ(symlink(folder.c_str(), dir.file("via").c_str()), 0);
		std::vector<entry_ref> refs;
		for (const char* leaf : {"a", "b", "c"}) {
			ASSERT_TRUE(test::write_file(folder + "/" + leaf, "x"));
			entry_ref ref(0, 0, leaf);
			struct stat st;
			ASSERT_EQ(stat(folder.c_str(), &st), 0);
			ref.device = device_id_from_linux(st.st_dev);
			ref.directory = static_cast<int64>(st.st_ino);
			ASSERT_EQ(ref.set_directory_path(dir.file("via").c_str()), B_OK);
			refs.push_back(ref);
		}
		BRefFolderCheck check;
		for (int i = 0; i < 2; i++) {
			BNode node;
			ASSERT_EQ(node.SetTo(&refs[i], &check), B_OK);
			EXPECT_EQ(std::string(node.Path()), BNode(&refs[i]).Path());
			EXPECT_EQ(std::string(node.Path()), folder + "/" + refs[i].name);
		}
		change.apply(folder, dir.file("aside"));
		BNode node;
		EXPECT_EQ(node.SetTo(&refs[2], &check), BNode(&refs[2]).InitCheck());
		EXPECT_EQ(node.InitCheck(), B_ENTRY_NOT_FOUND);
	}
}

// A ref of another folder, or with another name, is never taken for one the
// check covers.
TEST(Entry, RefFolderCheckCoversOnlyTheSameFolder)
{
	test::TempDir dir;
	for (const char* sub : {"/one", "/two"}) {
		ASSERT_EQ(mkdir((dir.path() + sub).c_str(), 0755), 0);
		ASSERT_TRUE(test::write_file(dir.path() + sub + "/f", sub));
	}
	entry_ref one, two;
	ASSERT_EQ(get_ref_for_path((dir.path() + "/one/f").c_str(), &one), B_OK);
	ASSERT_EQ(get_ref_for_path((dir.path() + "/two/f").c_str(), &two), B_OK);
	BRefFolderCheck check;
	BNode node;
	ASSERT_EQ(node.SetTo(&one, &check), B_OK);
	EXPECT_TRUE(check.Covers(&one));
	EXPECT_FALSE(check.Covers(&two));
	ASSERT_EQ(node.SetTo(&two, &check), B_OK);
	EXPECT_EQ(std::string(node.Path()), dir.path() + "/two/f");
	entry_ref moved = one;
	moved.directory += 1;
	EXPECT_FALSE(check.Covers(&moved));
	EXPECT_EQ(node.SetTo(&moved, &check), B_ENTRY_NOT_FOUND);
}

}  // namespace
