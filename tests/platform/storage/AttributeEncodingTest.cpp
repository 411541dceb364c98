// What other Linux programs see of the attributes we write, and what we see
// of theirs: the label is its exact bytes, other values are unique per file
// and per attribute (the ext4 block-sharing trap), foreign values are left
// alone and read as raw data unless they are C strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include <Node.h>
#include <AttributeEncoding.h>
#include <TypeConstants.h>

#include "NodeTestSupport.h"
#include "TestEnvironment.h"

namespace {

TEST(AttributeEncoding, LabelIsExactlyItsBytesForLinuxTools)
{
	test::TempDir dir;
	std::string path = dir.file("labelled file");
	ASSERT_TRUE(test::write_file(path, "x"));
	BNode node(path.c_str());
	const std::string label("In Progress \xc3\xa9\0", 15);
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, label.data(), label.size()),
		static_cast<ssize_t>(label.size()));

	bool found;
	EXPECT_EQ(nodetest::raw_xattr(path, "user.META:label", &found), label);
	std::string shown = test::command_output(
		"getfattr --only-values -n user.META:label '" + path + "'");
	EXPECT_EQ(shown, label);
}

TEST(AttributeEncoding, EqualValuesAreStoredDifferently)
{
	test::TempDir dir;
	std::string icon(1024, '\x2a');
	std::string first = dir.file("a"), second = dir.file("b");
	ASSERT_TRUE(test::write_file(first, "a"));
	ASSERT_TRUE(test::write_file(second, "b"));
	for (const std::string& path : {first, second}) {
		BNode node(path.c_str());
		ASSERT_EQ(node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, icon.data(), 1024), 1024);
		ASSERT_EQ(node.WriteAttr("HUEMARK:L:ICON_BKP", B_LARGE_ICON_TYPE, 0, icon.data(), 1024),
			1024);
	}
	bool found;
	std::string iconA = nodetest::raw_xattr(first, "user.BEOS:L:STD_ICON", &found);
	std::string backupA = nodetest::raw_xattr(first, "user.HUEMARK:L:ICON_BKP", &found);
	std::string iconB = nodetest::raw_xattr(second, "user.BEOS:L:STD_ICON", &found);
	EXPECT_NE(iconA, backupA) << "an icon and its equal backup must not be byte-identical";
	EXPECT_NE(iconA, iconB) << "one icon on two files must not be byte-identical";

	// Copying through the platform gives back the same bytes all the same.
	char back[1024];
	ASSERT_EQ(BNode(first.c_str()).ReadAttr("HUEMARK:L:ICON_BKP", B_LARGE_ICON_TYPE, 0, back,
		sizeof(back)), 1024);
	EXPECT_EQ(std::string(back, sizeof(back)), icon);
}

TEST(AttributeEncoding, SaltsOfOneFileDoNotCancelOutTheFile)
{
	// ext4 looks for blocks to share by a near-XOR hash of their words, in
	// which an icon and its equal backup cancel out. What is left of the
	// pair is the XOR of their salts, and it must differ from file to file,
	// or every file's block has one hash and labelling turns quadratic.
	std::set<uint64> remainders;
	for (ino_t inode = 1000; inode < 1064; inode++) {
		struct stat node = {};
		node.st_ino = inode;
		node.st_dev = 2049;
		remainders.insert(platform::AttributeEncoding::Salt(node, "user.BEOS:L:STD_ICON")
			^ platform::AttributeEncoding::Salt(node, "user.HUEMARK:L:ICON_BKP"));
	}
	EXPECT_EQ(remainders.size(), 64u);
}

TEST(AttributeEncoding, ForeignValuesReadRawAndStayUntouched)
{
	test::TempDir dir;
	std::string path = dir.file("f");
	ASSERT_TRUE(test::write_file(path, "x"));
	ASSERT_EQ(lsetxattr(path.c_str(), "user.xdg.comment", "hello", 5, 0), 0);
	ASSERT_EQ(lsetxattr(path.c_str(), "user.META:label", "Hot", 3, 0), 0);

	BNode node(path.c_str());
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("xdg.comment", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_RAW_TYPE));
	EXPECT_EQ(info.size, 5);
	// A label another tool wrote has no type of ours either.
	ASSERT_EQ(node.GetAttrInfo("META:label", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_RAW_TYPE));
	char back[8] = {};
	EXPECT_EQ(node.ReadAttr("xdg.comment", B_RAW_TYPE, 0, back, sizeof(back)), 5);
	EXPECT_STREQ(back, "hello");

	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Cold", 5), 5);
	ASSERT_EQ(node.GetAttrInfo("META:label", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_STRING_TYPE));
	ASSERT_EQ(node.RemoveAttr("META:label"), B_OK);
	bool found;
	EXPECT_EQ(nodetest::raw_xattr(path, "user.xdg.comment", &found), "hello");

	// Once we no longer know the label, a foreign one written later must
	// not take on the type of ours.
	ASSERT_EQ(lsetxattr(path.c_str(), "user.META:label", "Warm", 4, 0), 0);
	ASSERT_EQ(node.GetAttrInfo("META:label", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_RAW_TYPE));
}

TEST(AttributeEncoding, TextThatLooksLikeOurHeaderRoundTrips)
{
	test::TempDir dir;
	std::string path = dir.file("f");
	ASSERT_TRUE(test::write_file(path, "x"));
	BNode node(path.c_str());
	// Not UTF-8, but a string attribute may hold any bytes.
	const std::string value("\xff" "Hm\x01" "tricky value of twenty", 26);
	ASSERT_EQ(node.WriteAttr("odd", B_STRING_TYPE, 0, value.data(), value.size()), 26);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("odd", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_STRING_TYPE));
	EXPECT_EQ(info.size, 26);
	char back[32];
	ASSERT_EQ(node.ReadAttr("odd", B_STRING_TYPE, 0, back, sizeof(back)), 26);
	EXPECT_EQ(std::string(back, 26), value);
}

TEST(AttributeEncoding, CStringsAreStringsByThemselves)
{
	struct Case {
		const char* what;
		std::string bytes;
		type_code implied;
	};
	const Case cases[] = {
		{"empty", std::string(), B_RAW_TYPE},
		{"one NUL", std::string(1, '\0'), B_STRING_TYPE},
		{"label", std::string("Hot\0", 4), B_STRING_TYPE},
		{"no NUL", "Hot", B_RAW_TYPE},
		{"NUL inside", std::string("a\0b\0", 4), B_RAW_TYPE},
		{"UTF-8", std::string("caf\xc3\xa9 \xf0\x9f\x8e\xa8\0", 11), B_STRING_TYPE},
		{"cut sequence", std::string("caf\xc3\0", 5), B_RAW_TYPE},
		{"overlong slash", std::string("\xc0\xaf\0", 3), B_RAW_TYPE},
		{"surrogate", std::string("\xed\xa0\x80\0", 4), B_RAW_TYPE},
		{"past U+10FFFF", std::string("\xf4\x90\x80\x80\0", 5), B_RAW_TYPE},
		{"our magic", std::string("\xffHm\x01\0", 5), B_RAW_TYPE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(platform::AttributeEncoding::ImpliedType(c.bytes.data(), c.bytes.size()),
			c.implied);
	}

	// A label is one extended attribute and nothing beside it; a C string
	// another tool wrote reads as a string too.
	test::TempDir dir;
	std::string path = dir.file("f");
	ASSERT_TRUE(test::write_file(path, "x"));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4), 4);
	bool found;
	nodetest::raw_xattr(path, platform::AttributeEncoding::kTypesRecordName, &found);
	EXPECT_FALSE(found) << "a label must not need a types record";
	ASSERT_EQ(lsetxattr(path.c_str(), "user.other", "Warm", 5, 0), 0);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("other", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_STRING_TYPE));
}

TEST(AttributeEncoding, OnlyStringsThatAreNotCStringsNeedTheRecord)
{
	test::TempDir dir;
	std::string path = dir.file("f");
	ASSERT_TRUE(test::write_file(path, "x"));
	BNode node(path.c_str());
	struct Step {
		type_code type;
		std::string bytes;
		bool bare;
		bool recordAfter;
	};
	// One name through every kind of change of its value.
	const Step steps[] = {
		{B_MIME_STRING_TYPE, std::string("text/plain\0", 11), false, false},
		{B_STRING_TYPE, std::string("text/plain\0", 11), true, false},
		{B_STRING_TYPE, "no terminator", true, true},
		{B_STRING_TYPE, std::string("again\0", 6), true, true},
		{B_INT32_TYPE, std::string("\1\0\0\0", 4), false, true},
		{B_MIME_STRING_TYPE, std::string("image/png\0", 10), false, true},
		{B_STRING_TYPE, "no terminator either", true, true},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.bytes);
		ASSERT_EQ(node.WriteAttr("n", step.type, 0, step.bytes.data(), step.bytes.size()),
			static_cast<ssize_t>(step.bytes.size()));
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo("n", &info), B_OK);
		EXPECT_EQ(info.type, step.type);
		EXPECT_EQ(info.size, static_cast<off_t>(step.bytes.size()));
		bool found;
		EXPECT_EQ(nodetest::raw_xattr(path, "user.n", &found) == step.bytes, step.bare);
		nodetest::raw_xattr(path, platform::AttributeEncoding::kTypesRecordName, &found);
		EXPECT_EQ(found, step.recordAfter);
	}

	// What a crash between writing such a string and recording its type
	// leaves: the new bytes without an entry read as raw data, not as the
	// type of the value they replaced.
	ASSERT_EQ(node.RemoveAttr("n"), B_OK);
	ASSERT_EQ(node.WriteAttr("n", B_INT32_TYPE, 0, "\1\0\0\0", 4), 4);
	ASSERT_EQ(lsetxattr(path.c_str(), "user.n", "text", 4, 0), 0);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("n", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<type_code>(B_RAW_TYPE));
}

}  // namespace
