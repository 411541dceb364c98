// BNode attributes on real files: round trips on ext4 (the temporary
// directories) and on a tmpfs mounted for the test, the statuses of each
// way an attribute call can fail, and links with and without traversal.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include <Entry.h>
#include <Node.h>
#include <TypeConstants.h>

#include "NodeTestSupport.h"
#include "TestEnvironment.h"

namespace {

std::string make_file(const std::string& path)
{
	EXPECT_TRUE(test::write_file(path, "data"));
	return path;
}

// The file system a case runs on: "ext4" is the test's own temporary
// directory, "tmpfs" a tmpfs mounted for the test (root only).
class NodeAttributes : public ::testing::TestWithParam<const char*> {
protected:
	void SetUp() override
	{
		if (std::string(GetParam()) == "tmpfs") {
			if (!test::running_as_root())
				GTEST_SKIP() << "mounting a tmpfs needs root";
			fMount = std::make_unique<nodetest::ScopedMount>("tmpfs", "size=8m");
			ASSERT_TRUE(fMount->mounted()) << strerror(fMount->error());
			fDir = fMount->path();
		} else {
			fDir = fTemp.path();
		}
	}

	std::string file(const char* leaf) const { return fDir + "/" + leaf; }
	bool onTmpfs() const { return std::string(GetParam()) == "tmpfs"; }

	test::TempDir fTemp;
	std::unique_ptr<nodetest::ScopedMount> fMount;
	std::string fDir;
};

struct RoundTrip {
	const char* what;
	type_code type;
	std::string value;
};

TEST_P(NodeAttributes, ValuesReadBackWithTheirTypeAndSize)
{
	std::string icon(1024, '\0');
	for (size_t i = 0; i < icon.size(); i++)
		icon[i] = static_cast<char>(i * 7);
	const RoundTrip cases[] = {
		{"empty string", B_STRING_TYPE, std::string()},
		{"single NUL", B_STRING_TYPE, std::string(1, '\0')},
		{"UTF-8 with spaces", B_STRING_TYPE, std::string("In Progress \xc3\xa9\xe2\x9c\x93 x\0", 17)},
		{"icon bytes", B_LARGE_ICON_TYPE, icon},
		{"int32", B_INT32_TYPE, std::string("\x01\x00\x00\x80", 4)},
		{"empty raw", B_RAW_TYPE, std::string()},
		{"mime string", B_MIME_STRING_TYPE, std::string("text/plain\0", 11)},
	};
	BNode node(make_file(file("f")).c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	for (const RoundTrip& c : cases) {
		SCOPED_TRACE(c.what);
		std::string name = std::string("test:") + c.what;
		ASSERT_EQ(node.WriteAttr(name.c_str(), c.type, 0, c.value.data(), c.value.size()),
			static_cast<ssize_t>(c.value.size()));
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(name.c_str(), &info), B_OK);
		EXPECT_EQ(info.type, c.type);
		EXPECT_EQ(info.size, static_cast<off_t>(c.value.size()));
		std::string back(c.value.size() + 8, 'x');
		ssize_t got = node.ReadAttr(name.c_str(), c.type, 0, back.data(), back.size());
		ASSERT_EQ(got, static_cast<ssize_t>(c.value.size()));
		EXPECT_EQ(back.substr(0, static_cast<size_t>(got)), c.value);
	}
}

TEST_P(NodeAttributes, RewriteReplacesWholeValueAndType)
{
	BNode node(make_file(file("f")).c_str());
	ASSERT_EQ(node.WriteAttr("a", B_STRING_TYPE, 0, "longer value", 13), 13);
	ASSERT_EQ(node.WriteAttr("a", B_INT32_TYPE, 0, "\x05\0\0\0", 4), 4);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("a", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_INT32_TYPE));
	EXPECT_EQ(info.size, 4);
	ASSERT_EQ(node.WriteAttr("a", B_STRING_TYPE, 0, "ab", 3), 3);
	ASSERT_EQ(node.GetAttrInfo("a", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_STRING_TYPE));
	EXPECT_EQ(info.size, 3);
	char back[16] = {};
	EXPECT_EQ(node.ReadAttr("a", B_STRING_TYPE, 0, back, sizeof(back)), 3);
	EXPECT_STREQ(back, "ab");
	// A partial read from an offset gives the rest of the value.
	EXPECT_EQ(node.ReadAttr("a", B_STRING_TYPE, 1, back, sizeof(back)), 2);
	EXPECT_EQ(back[0], 'b');
	EXPECT_EQ(node.ReadAttr("a", B_STRING_TYPE, 3, back, sizeof(back)), 0);
}

TEST_P(NodeAttributes, MissingAttributesAndVanishedFilesAreNotFound)
{
	std::string path = make_file(file("f"));
	BNode node(path.c_str());
	attr_info info;
	char buffer[8];
	EXPECT_EQ(node.GetAttrInfo("absent", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.ReadAttr("absent", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.RemoveAttr("absent"), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(node.WriteAttr("present", B_STRING_TYPE, 0, "x", 2), 2);
	ASSERT_EQ(node.RemoveAttr("present"), B_OK);
	EXPECT_EQ(node.GetAttrInfo("present", &info), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(unlink(path.c_str()), 0);
	EXPECT_EQ(node.WriteAttr("late", B_STRING_TYPE, 0, "x", 2), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.GetAttrInfo("late", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BNode(path.c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_P(NodeAttributes, ValuesTooLargeAreRefusedNotCut)
{
	BNode node(make_file(file("f")).c_str());
	// 64 KiB is the kernel's limit for one value; the typed encoding adds a
	// header, so such a value is refused on every file system.
	std::string big(65536, 'v');
	EXPECT_EQ(node.WriteAttr("big", B_RAW_TYPE, 0, big.data(), big.size()), B_FILE_TOO_LARGE);
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("big", &info), B_ENTRY_NOT_FOUND);

	// A text value is stored bare: tmpfs keeps it, ext4 has one block for
	// all of a file's attributes and refuses it with a status.
	ssize_t result = node.WriteAttr("text", B_STRING_TYPE, 0, big.data(), big.size());
	if (onTmpfs() && result == static_cast<ssize_t>(big.size())) {
		ASSERT_EQ(node.GetAttrInfo("text", &info), B_OK);
		EXPECT_EQ(info.size, 65536);
	} else {
		EXPECT_TRUE(result == B_DEVICE_FULL || result == B_FILE_TOO_LARGE)
			<< GetParam() << " gave " << result;
		EXPECT_EQ(node.GetAttrInfo("text", &info), B_ENTRY_NOT_FOUND);
	}
}

TEST_P(NodeAttributes, NamesListWithoutPrefixOrBookkeeping)
{
	std::string path = make_file(file("f"));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), 4);
	ASSERT_EQ(node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, "i", 1), 1);
	ASSERT_EQ(lsetxattr(path.c_str(), "user.other", "o", 1, 0), 0);
	std::set<std::string> names;
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK)
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string>{"META:label", "BEOS:L:STD_ICON", "other"}));
	EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(node.RewindAttrs(), B_OK);
	EXPECT_EQ(node.GetNextAttrName(name), B_OK);
}

// The listing tells whether the types record is there though it never
// names it; a node told the file has none skips reading it only until its
// own first write of one, so a second bare string keeps the first's entry.
TEST_P(NodeAttributes, TypesRecordAbsenceHoldsOnlyUntilTheNodeWritesOne)
{
	std::string path = make_file(file("f"));
	BNode node(path.c_str());
	bool present = true;
	EXPECT_EQ(node.ListedTypesRecord(&present), B_NO_INIT);
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
	}
	ASSERT_EQ(node.ListedTypesRecord(&present), B_OK);
	EXPECT_FALSE(present);

	node.AssumeNoTypesRecord();
	ASSERT_EQ(node.WriteAttr("first", B_STRING_TYPE, 0, "one", 3), 3);
	ASSERT_EQ(node.WriteAttr("second", B_STRING_TYPE, 0, "two", 3), 3);
	ASSERT_EQ(node.RemoveAttr("second"), B_OK);
	ASSERT_EQ(node.WriteAttr("third", B_STRING_TYPE, 0, "three", 5), 5);

	BNode fresh(path.c_str());
	attr_info info;
	for (const char* bare : {"first", "third"}) {
		ASSERT_EQ(fresh.GetAttrInfo(bare, &info), B_OK) << bare;
		EXPECT_EQ(info.type, (type_code)B_STRING_TYPE) << bare;
	}
	// A foreign value under the removed name is not taken for ours.
	ASSERT_EQ(lsetxattr(path.c_str(), "user.second", "raw", 3, 0), 0);
	ASSERT_EQ(fresh.GetAttrInfo("second", &info), B_OK);
	EXPECT_EQ(info.type, (type_code)B_RAW_TYPE);

	std::set<std::string> names;
	while (fresh.GetNextAttrName(name) == B_OK)
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string>{"first", "second", "third"}));
	ASSERT_EQ(fresh.ListedTypesRecord(&present), B_OK);
	EXPECT_TRUE(present);
	// Kept across a rewind, lost when the node is set again.
	ASSERT_EQ(fresh.RewindAttrs(), B_OK);
	EXPECT_EQ(fresh.ListedTypesRecord(&present), B_OK);
	ASSERT_EQ(fresh.SetTo(path.c_str()), B_OK);
	EXPECT_EQ(fresh.ListedTypesRecord(&present), B_NO_INIT);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, NodeAttributes, ::testing::Values("ext4", "tmpfs"),
	[](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(NodeLinks, LinkItselfWithoutTraversalTargetWithIt)
{
	test::TempDir dir;
	std::string target = make_file(dir.file("target"));
	std::string link = dir.file("link");
	ASSERT_EQ(symlink("target", link.c_str()), 0);

	BEntry linkEntry(link.c_str(), false);
	BNode linkNode(&linkEntry);
	ASSERT_EQ(linkNode.InitCheck(), B_OK);
	EXPECT_TRUE(linkNode.IsSymLink());
	// Linux keeps no user attributes on links; the refusal is reported.
	ssize_t result = linkNode.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);
	EXPECT_TRUE(result == B_NOT_ALLOWED || result == B_NOT_SUPPORTED) << result;
	bool found;
	nodetest::raw_xattr(target, "user.META:label", &found);
	EXPECT_FALSE(found) << "writing to the link must not reach its target";

	BEntry followed(link.c_str(), true);
	BNode targetNode(&followed);
	ASSERT_EQ(targetNode.InitCheck(), B_OK);
	EXPECT_TRUE(targetNode.IsFile());
	ASSERT_EQ(targetNode.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), 4);
	EXPECT_EQ(nodetest::raw_xattr(target, "user.META:label", &found), std::string("Hot\0", 4));

	// Paths and refs are followed, as nodes always were.
	attr_info info;
	EXPECT_EQ(BNode(link.c_str()).GetAttrInfo("META:label", &info), B_OK);
	entry_ref ref;
	ASSERT_EQ(linkEntry.GetRef(&ref), B_OK);
	EXPECT_EQ(BNode(&ref).GetAttrInfo("META:label", &info), B_OK);

	ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
	EXPECT_EQ(BNode(dir.file("dangling").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(NodeErrors, FileSystemWithoutUserAttributes)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a file system needs root";
	// ramfs keeps no user attributes on the kernels we know; if one ever
	// does, the test says so instead of passing silently.
	nodetest::ScopedMount ramfs("ramfs", nullptr);
	ASSERT_TRUE(ramfs.mounted()) << strerror(ramfs.error());
	std::string path = make_file(ramfs.file("f"));
	if (lsetxattr(path.c_str(), "user.probe", "x", 1, 0) == 0)
		GTEST_SKIP() << "this kernel's ramfs takes user attributes";
	BNode node(path.c_str());
	EXPECT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), B_NOT_SUPPORTED);
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("META:label", &info), B_NOT_SUPPORTED);
}

TEST(NodeErrors, ReadOnlyFileSystem)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount tmpfs("tmpfs", "size=1m");
	ASSERT_TRUE(tmpfs.mounted()) << strerror(tmpfs.error());
	std::string path = make_file(tmpfs.file("f"));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("kept", B_STRING_TYPE, 0, "v", 2), 2);
	ASSERT_TRUE(tmpfs.remount(MS_RDONLY));
	EXPECT_EQ(node.WriteAttr("new", B_STRING_TYPE, 0, "v", 2), B_READ_ONLY_DEVICE);
	EXPECT_EQ(node.RemoveAttr("kept"), B_READ_ONLY_DEVICE);
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("kept", &info), B_OK);
}

TEST(NodeErrors, FileWithoutWritePermission)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "dropping to another user needs root";
	// The sandbox is private to root, so the file lives in a directory the
	// other user may enter.
	char pattern[] = "/tmp/huemark-perm-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	std::string dir = pattern;
	ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
	std::string path = make_file(dir + "/f");
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);
	BNode(path.c_str()).WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);

	int result = nodetest::run_as_nobody([&] {
		BNode node(path.c_str());
		if (node.InitCheck() != B_OK)
			return 10;
		char buffer[8];
		if (node.ReadAttr("META:label", B_STRING_TYPE, 0, buffer, sizeof(buffer)) != 4)
			return 11;
		ssize_t write = node.WriteAttr("META:label", B_STRING_TYPE, 0, "Cold", 5);
		if (write != B_PERMISSION_DENIED)
			return 12;
		if (node.RemoveAttr("META:label") != B_PERMISSION_DENIED)
			return 13;
		return 0;
	});
	unlink(path.c_str());
	rmdir(dir.c_str());
	ASSERT_NE(result, -1) << "could not drop to uid 65534";
	EXPECT_EQ(result, 0) << "step " << result << " in the unprivileged child failed";
}

}  // namespace
