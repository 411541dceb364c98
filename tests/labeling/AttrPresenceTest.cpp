// What one listing of a file's attributes may answer for the engine: only
// "absent", only for a file whose attributes the caller may read, and kept
// true through the engine's own writes and removals.
#include "AttrPresence.h"

#include "EngineTestSupport.h"

#include <Node.h>

#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

TEST(AttrPresenceTest, AnswersAbsentOnlyForWhatTheListingLacks)
{
	test::TempDir dir;
	std::string path = dir.file("f");
	ASSERT_TRUE(test::write_file(path, "x"));
	ASSERT_EQ(setxattr(path.c_str(), "user.META:label", "Hot", 4, 0), 0);
	BNode node(path.c_str());
	AttrPresence presence(node, geteuid());
	ASSERT_TRUE(presence.Known());
	EXPECT_TRUE(presence.MayHave("META:label"));
	EXPECT_FALSE(presence.MayHave("BEOS:L:STD_ICON"));
	// The storage kit's types record is never one of the names.
	EXPECT_FALSE(presence.MayHave("huemark.types"));

	presence.Wrote("BEOS:L:STD_ICON");
	EXPECT_TRUE(presence.MayHave("BEOS:L:STD_ICON"));
	presence.Removed("META:label");
	EXPECT_FALSE(presence.MayHave("META:label"));
	// Listing again does not disturb the node's own listing.
	char name[B_ATTR_NAME_LENGTH];
	EXPECT_EQ(node.GetNextAttrName(name), B_OK);
	EXPECT_STREQ(name, "META:label");
}

TEST(AttrPresenceTest, KnowsNothingOfANodeThatIsNotOpen)
{
	test::TempDir dir;
	BNode missing(dir.file("missing").c_str());
	ASSERT_NE(missing.InitCheck(), B_OK);
	AttrPresence presence(missing, geteuid());
	EXPECT_FALSE(presence.Known());
	EXPECT_TRUE(presence.MayHave("META:label"));
	// Told of a write, it still claims nothing.
	presence.Removed("META:label");
	EXPECT_TRUE(presence.MayHave("META:label"));
	EXPECT_TRUE(AttrPresence().MayHave("META:label"));
}

// Linux lists the attribute names of a file whose attributes it would not
// let the caller read; the listing must then answer nothing. As root the
// cases run in a child that became the unprivileged user.
TEST(AttrPresenceTest, TrustsTheListingOnlyWhereReadsAreAllowed)
{
	int result = test::run_without_read_permission([](const std::string& folder) {
		struct Case {
			const char* leaf;
			mode_t mode;
		};
		const Case own[] = {{"readable", 0600}, {"write-only", 0200}};
		int bits = 0;
		for (size_t i = 0; i < 2; i++) {
			std::string path = folder + "/" + own[i].leaf;
			if (!test::write_file(path, "x") || chmod(path.c_str(), own[i].mode) != 0)
				return 8;
			BNode node(path.c_str());
			if (node.InitCheck() == B_OK && AttrPresence(node, geteuid()).Known())
				bits |= 1 << i;
		}
		// A file of another user's (root's), readable by all.
		BNode other("/etc/passwd");
		if (other.InitCheck() == B_OK && AttrPresence(other, geteuid()).Known())
			bits |= 4;
		return bits;
	});
	ASSERT_GE(result, 0) << "the unprivileged child did not run";
	ASSERT_EQ(result & 8, 0) << "the fixture could not be made";
	EXPECT_TRUE(result & 1) << "the caller's own readable file";
	EXPECT_FALSE(result & 2) << "the caller's own file it may not read";
	EXPECT_FALSE(result & 4) << "another user's file";
}

}  // namespace
