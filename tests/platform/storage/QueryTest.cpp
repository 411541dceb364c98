/*
 * Runs BQuery against small tmpfs volumes mounted per test, so each starts with no index and a
 * known set of files. Attribute queries are answered from an index made with fs_create_index, name
 * queries by walking the volume. Many cases change files behind the platform's back with plain
 * system calls, or in the middle of reading results, and check that the results still fit. The
 * usual order is mount, create the index, label files, then set volume and predicate, Fetch, and
 * read refs until B_ENTRY_NOT_FOUND.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <Entry.h>
#include <Errors.h>
#include <FsInfo.h>
#include <Node.h>
#include <Path.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "../../../platform/storage/IndexStore.h"
#include "IndexDatabase.h"
#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

using voltest::label;

namespace {

// Runs one query to its end and returns the full paths found. When Fetch fails the set is empty
// and the status, if asked for, tells why. Being a set, it merges a file reported twice, so tests
// about duplicates read the refs themselves.
std::set<std::string> fetch(int32 device, const char* predicate, status_t* status = nullptr)
{
	std::set<std::string> names;
	BVolume volume(device);
	BQuery query;
	EXPECT_EQ(query.SetVolume(&volume), B_OK);
	EXPECT_EQ(query.SetPredicate(predicate), B_OK);
	status_t result = query.Fetch();
	if (status != nullptr)
		*status = result;
	if (result != B_OK)
		return names;
	entry_ref ref;
	while ((result = query.GetNextRef(&ref)) == B_OK) {
		BPath path(&ref);
		// A ref without a path becomes "?", which matches no expected path and so fails the
		// comparison; building a string from a null pointer would be undefined.
		names.insert(path.Path() != nullptr ? path.Path() : "?");
	}
	EXPECT_EQ(result, B_ENTRY_NOT_FOUND) << "end of results";
	return names;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would go on to mount.
#define REQUIRE_ROOT() \
	if (!test::running_as_root()) \
		GTEST_SKIP() << "mounting a tmpfs needs root"

}  // namespace

TEST(QueryTest, IndexedPredicatesAreAnsweredFromTheIndex)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	status_t status;
	fetch(device, "'META:label'='*'", &status);
	EXPECT_EQ(status, B_ENTRY_NOT_FOUND) << "no index on this volume";

	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	mkdir(mount.file("sub").c_str(), 0755);
	label(mount.file("hot.txt"), "Hot");
	label(mount.file("sub/cold.png"), "Cold");
	test::write_file(mount.file("plain"), "x");
	std::set<std::string> all = {mount.file("hot.txt"), mount.file("sub/cold.png")};
	// The quoted and the parenthesised spelling must give the same answer.
	EXPECT_EQ(fetch(device, "'META:label'='*'"), all);
	EXPECT_EQ(fetch(device, "(META:label=*)"), all);
	EXPECT_EQ(fetch(device, "META:label=Hot"), std::set<std::string>{mount.file("hot.txt")});
	// The index yields both labelled files and the name term then narrows them: hot.txt fails
	// *.png, sub/cold.png passes.
	EXPECT_EQ(fetch(device, "META:label=*&&name=*.png"),
		std::set<std::string>{mount.file("sub/cold.png")});

	// A label set by a program outside the platform is unknown to the index
	// (like on a file system that indexes only its own writes).
	ASSERT_EQ(setxattr(mount.file("plain").c_str(), "user.META:label", "Hot", 4, 0), 0);
	EXPECT_EQ(fetch(device, "META:label=*").count(mount.file("plain")), 0u);
}

TEST(QueryTest, DeletedAndStrippedFilesAreNotReported)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	label(mount.file("kept"), "Hot");
	label(mount.file("deleted"), "Hot");
	label(mount.file("stripped"), "Hot");
	label(mount.file("changed"), "Hot");
	// Another program, bypassing the platform.
	ASSERT_EQ(unlink(mount.file("deleted").c_str()), 0);
	ASSERT_EQ(removexattr(mount.file("stripped").c_str(), "user.META:label"), 0);
	ASSERT_EQ(setxattr(mount.file("changed").c_str(), "user.META:label", "Cold", 5, 0), 0);
	// The index was told "Hot" for all four files, but results must fit the files as they are now.
	// "changed" still has a label, so * finds it, while the query for Hot below must leave it out.
	EXPECT_EQ(fetch(device, "META:label=*"),
		(std::set<std::string>{mount.file("kept"), mount.file("changed")}));
	EXPECT_EQ(fetch(device, "META:label=Hot"), std::set<std::string>{mount.file("kept")});
}

TEST(QueryTest, NameQueriesWalkTheVolumeWithoutCrossingMounts)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount outer("tmpfs", "size=4m");
	ASSERT_TRUE(outer.mounted());
	mkdir(outer.file("a").c_str(), 0755);
	mkdir(outer.file("a/b").c_str(), 0755);
	test::write_file(outer.file("a/b/deep.txt"), "x");
	test::write_file(outer.file("top.png"), "x");
	mkdir(outer.file("inner").c_str(), 0755);
	ASSERT_EQ(mount("tmpfs", outer.file("inner").c_str(), "tmpfs", 0, "size=1m"), 0);
	test::write_file(outer.file("inner/hidden.txt"), "x");

	int32 device = dev_for_path(outer.path().c_str());
	// Neither the volume's own root nor the directory "inner" is expected, since the latter now
	// shows the root of another file system.
	std::set<std::string> everything = {outer.file("a"), outer.file("a/b"),
		outer.file("a/b/deep.txt"), outer.file("top.png")};
	EXPECT_EQ(fetch(device, "(name=*)"), everything);
	EXPECT_EQ(fetch(device, "name=*.txt"), std::set<std::string>{outer.file("a/b/deep.txt")});
	EXPECT_EQ(fetch(device, "name=*.txt || name=*.png"),
		(std::set<std::string>{outer.file("a/b/deep.txt"), outer.file("top.png")}));

	int32 innerDevice = dev_for_path(outer.file("inner").c_str());
	EXPECT_EQ(fetch(innerDevice, "(name=*)"), std::set<std::string>{outer.file("inner/hidden.txt")});
	// The inner tmpfs came from a bare mount call, so no destructor of its own unmounts it. It is
	// detached here while the outer mount still makes its path reachable.
	umount2(outer.file("inner").c_str(), MNT_DETACH);
}

TEST(QueryTest, StateErrors)
{
	BQuery query;
	entry_ref ref;
	EXPECT_EQ(query.Fetch(), B_NO_INIT);
	EXPECT_EQ(query.GetNextRef(&ref), B_NO_INIT);
	// A syntax error is reported when the predicate is set, not later at Fetch.
	EXPECT_EQ(query.SetPredicate("name=(x"), B_BAD_VALUE);
	BVolume unset;
	EXPECT_EQ(query.SetVolume(&unset), B_BAD_VALUE);
	ASSERT_EQ(query.SetPredicate("Some:attr=1"), B_OK);
	char text[64];
	ASSERT_EQ(query.GetPredicate(text, sizeof(text)), B_OK);
	EXPECT_STREQ(text, "Some:attr=1");
	BVolume boot(dev_for_path("/"));
	ASSERT_EQ(query.SetVolume(&boot), B_OK);
	// Volume and predicate are both set by now, so this is no longer B_NO_INIT: the query is
	// complete but nothing can answer it.
	EXPECT_EQ(query.Fetch(), B_ENTRY_NOT_FOUND) << "no index answers it, nor a name";
	EXPECT_FALSE(query.IsLive());
	query.Clear();
	EXPECT_EQ(query.GetPredicate(text, sizeof(text)), B_NO_INIT);
}

TEST(QueryTest, FileDeletedAndMadeAgainIsReportedOnce)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	label(mount.file("a"), "Hot");
	ASSERT_EQ(unlink(mount.file("a").c_str()), 0);
	// Keeps the new "a" from reusing the old inode.
	test::write_file(mount.file("filler"), "x");
	label(mount.file("a"), "Hot");

	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("META:label=*"), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	// Counted by hand, because the old and the new file share one path and the set from fetch()
	// would hide a second result.
	int count = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK) {
		EXPECT_STREQ(ref.name, "a");
		count++;
	}
	EXPECT_EQ(count, 1) << "the deleted file's entry must not answer for the new one";
}

TEST(QueryTest, FileRenamedByAnotherProgramIsFoundUnderItsNewName)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	label(mount.file("before"), "Hot");
	label(mount.file("other"), "Hot");
	// Renamed without the platform, as a file manager would.
	ASSERT_EQ(rename(mount.file("before").c_str(), mount.file("after").c_str()), 0);
	// A rename keeps the inode and its attributes, so the file is still labelled; only the name
	// stored in the index is out of date.
	std::set<std::string> expected = {mount.file("after"), mount.file("other")};
	EXPECT_EQ(fetch(device, "META:label=Hot"), expected);
	EXPECT_EQ(fetch(device, "META:label=Hot && name=after"),
		std::set<std::string>{mount.file("after")});

	// The index learned the new name.
	platform::IndexStore store;
	platform::IndexDefinition index;
	// Reads the index entries directly, to see that the query replaced the stored name and did not
	// merely correct its own result. The wrapper is needed because a fatal failure inside the
	// helper returns only from the helper.
	ASSERT_NO_FATAL_FAILURE(indextest::open_label_index(device, &store, &index));
	std::vector<platform::IndexEntry> entries = indextest::all_entries(store, index.id);
	std::set<std::string> names;
	for (const platform::IndexEntry& entry : entries)
		names.insert(entry.name);
	EXPECT_EQ(names, (std::set<std::string>{"after", "other"}));
}

TEST(QueryTest, NameWalkDoesNotFollowADirectorySwappedForALink)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	test::TempDir outside;
	ASSERT_TRUE(test::write_file(outside.file("secret"), "x"));
	ASSERT_EQ(mkdir(mount.file("d").c_str(), 0755), 0);
	ASSERT_TRUE(test::write_file(mount.file("d/inside"), "x"));

	BVolume volume(dev_for_path(mount.path().c_str()));
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("(name=*)"), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	std::set<std::string> names;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK) {
		names.insert(ref.name);
		// The swap happens inside the read loop, as soon as "d" is reported. A walk that then
		// opened "d" by its path would land in the outside directory.
		if (strcmp(ref.name, "d") == 0) {
			// Between the walk listing "d" and entering it.
			ASSERT_EQ(rename(mount.file("d").c_str(), mount.file("moved").c_str()), 0);
			ASSERT_EQ(symlink(outside.path().c_str(), mount.file("d").c_str()), 0);
		}
	}
	// Shows that the swap above did run; without it the check for "secret" would prove nothing.
	// "inside" is left unchecked, as its directory has moved.
	EXPECT_EQ(names.count("d"), 1u);
	EXPECT_EQ(names.count("secret"), 0u) << "the walk left the volume through the link";
}

// More matches than the index gives a query at once (a few hundred), and
// files labelled, unlabelled and relabelled while the results are read: the
// results are the index as it was at Fetch, each file still labelled given
// once; what changed later is left to the live reports.
TEST(QueryTest, ResultsReadInSlicesAreTheIndexAtFetchEachOnce)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=16m,nr_inodes=8000");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	// Well above the few hundred entries given at once, so reading takes several slices. With the
	// 700 files added later the volume holds 2000, within its 8000 inodes.
	constexpr int kFiles = 1300;
	for (int i = 0; i < kFiles; i++)
		ASSERT_NO_FATAL_FAILURE(label(mount.file("f" + std::to_string(i)), "Hot"));

	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("META:label=*"), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);

	std::set<std::string> expected;
	for (int i = 0; i < kFiles; i++)
		expected.insert("f" + std::to_string(i));
	// A multiset keeps repeats, so its size can be compared with the number of distinct names at
	// the end.
	std::multiset<std::string> results;
	entry_ref ref;
	// One result is read before anything changes, so the query is already under way. Its name
	// stays in ref and is passed over when the files to change are chosen.
	ASSERT_EQ(query.GetNextRef(&ref), B_OK);
	results.insert(ref.name);
	// Made after Fetch: tmpfs numbers new inodes above the old ones, so
	// their entries fall in slices not read yet.
	for (int i = 0; i < 700; i++)
		ASSERT_NO_FATAL_FAILURE(label(mount.file("new" + std::to_string(i)), "Cold"));
	// Among the files not read yet: one unlabelled, one unlabelled and
	// labelled again, one given another label.
	std::vector<std::string> unread;
	// Takes the first three names in string order other than the one already given. If that was
	// f0, they are f1, f10 and f100.
	for (const std::string& name : expected) {
		if (name != ref.name && unread.size() < 3)
			unread.push_back(name);
	}
	const std::string& unlabelled = unread[0];
	const std::string& relabelled = unread[1];
	const std::string& changed = unread[2];
	ASSERT_EQ(BNode(mount.file(unlabelled).c_str()).RemoveAttr("META:label"), B_OK);
	ASSERT_EQ(BNode(mount.file(relabelled).c_str()).RemoveAttr("META:label"), B_OK);
	ASSERT_NO_FATAL_FAILURE(label(mount.file(relabelled), "Hot"));
	ASSERT_NO_FATAL_FAILURE(label(mount.file(changed), "Cold"));
	// Only this file drops out, leaving 1299 names. The other two still carry a label, so each
	// must come exactly once, even though their entries changed during the read.
	expected.erase(unlabelled);

	status_t status;
	while ((status = query.GetNextRef(&ref)) == B_OK)
		results.insert(ref.name);
	EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
	// Equal sets mean that no labelled file was missed and none of the "new" files slipped in; the
	// size check after it catches repeats.
	EXPECT_EQ(std::set<std::string>(results.begin(), results.end()), expected);
	EXPECT_EQ(results.size(), expected.size()) << "a file came twice";

	// A query fetched now sees the new files as well.
	EXPECT_EQ(voltest::count_labelled(device), kFiles - 1 + 700);
}
