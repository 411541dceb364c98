// BPath joining and splitting, as text and with normalisation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <Path.h>

#include "TestEnvironment.h"

namespace {

// A null `leaf` means the path is passed without one. `expectedLeaf` is empty for "/" because
// nothing follows the slash.
struct JoinCase {
	const char* path;
	const char* leaf;
	const char* expected;
	const char* expectedLeaf;
};

TEST(Path, JoinsAndCleansAsText)
{
	const JoinCase cases[] = {
		{"/home/user/.config", "Tovarra", "/home/user/.config/Tovarra", "Tovarra"},
		{"/home/user/.config/", "Tovarra", "/home/user/.config/Tovarra", "Tovarra"},
		{"/a", "b/c", "/a/b/c", "c"},
		{"/a//b/./c/", nullptr, "/a/b/c", "c"},
		{"/a/b/../c", nullptr, "/a/c", "c"},
		{"/", nullptr, "/", ""},
		{"/", "x", "/x", "x"},
		{"/../..", nullptr, "/", ""},
		{"/with space/é", nullptr, "/with space/é", "é"},
	};
	for (const JoinCase& c : cases) {
		// Names the failing row in the output. The null leaf needs its own text, as a std::string
		// cannot be built from a null pointer.
		SCOPED_TRACE(std::string(c.path) + " + " + (c.leaf ? c.leaf : "(none)"));
		BPath path(c.path, c.leaf);
		ASSERT_EQ(path.InitCheck(), B_OK);
		EXPECT_STREQ(path.Path(), c.expected);
		EXPECT_STREQ(path.Leaf(), c.expectedLeaf);
	}
	// An absolute leaf is refused instead of replacing the path it is joined to.
	EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath().Path(), nullptr);
}

TEST(Path, AppendParentAndRelative)
{
	BPath path("/x/y");
	ASSERT_EQ(path.Append("Tovarra"), B_OK);
	ASSERT_EQ(path.Append("Huemark"), B_OK);
	EXPECT_STREQ(path.Path(), "/x/y/Tovarra/Huemark");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/x/y/Tovarra");
	// The root has no parent. The comparison below still finds "/x/y/Tovarra" in `parent`, so this
	// failed call must also leave its argument as it was.
	EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(BPath("/x/y/Tovarra") == parent);

	test::TempDir dir;
	// The working directory belongs to the whole process, so it is put back before anything is
	// compared. The comparison then also shows that the relative text was made absolute when the
	// object was built. getcwd allocates the buffer here, hence the free.
	char* saved = getcwd(nullptr, 0);
	ASSERT_EQ(chdir(dir.path().c_str()), 0);
	BPath relative("sub/leaf");
	EXPECT_EQ(chdir(saved), 0);
	free(saved);
	EXPECT_EQ(std::string(relative.Path()), dir.path() + "/sub/leaf");
}

TEST(Path, NormalizeResolvesLinksInTheDirectoryPart)
{
	test::TempDir dir;
	ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
	ASSERT_EQ(symlink("real", dir.file("alias").c_str()), 0);
	// "leaf" is never created: normalising needs the directory to exist, not the leaf. The
	// "missing" case below fails because its directory does not exist.
	BPath path(dir.file("alias").c_str(), "leaf", true);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_EQ(std::string(path.Path()), dir.file("real") + "/leaf");
	// Without normalisation the text is kept as given.
	EXPECT_EQ(std::string(BPath(dir.file("alias").c_str(), "leaf").Path()),
		dir.file("alias") + "/leaf");
	EXPECT_EQ(BPath(dir.file("missing").c_str(), "leaf", true).InitCheck(), B_ENTRY_NOT_FOUND);
}

}  // namespace
