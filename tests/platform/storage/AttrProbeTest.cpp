// ref_may_have_attribute against real files: it may say "no" only where
// opening the node the ref leads to and asking would fail too.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include <AttrProbe.h>
#include <Entry.h>
#include <Node.h>
#include <TypeConstants.h>

#include "TestEnvironment.h"

namespace {

// What a BNode opened on the ref says, the answer the probe must not
// contradict.
bool node_has_attribute(const entry_ref& ref, const char* name)
{
	BNode node(&ref);
	attr_info info;
	return node.InitCheck() == B_OK && node.GetAttrInfo(name, &info) == B_OK;
}

TEST(AttrProbe, SaysNoOnlyWhereTheOpenedNodeHasNoAttribute)
{
	test::TempDir dir;
	const char* kName = "META:label";
	std::string labelled = dir.file("labelled");
	ASSERT_TRUE(test::write_file(labelled, "x"));
	ASSERT_GT(BNode(labelled.c_str()).WriteAttr(kName, B_STRING_TYPE, 0, "Hot", 4), 0);
	std::string plain = dir.file("plain");
	ASSERT_TRUE(test::write_file(plain, "x"));
	std::string other = dir.file("other-attribute");
	ASSERT_TRUE(test::write_file(other, "x"));
	ASSERT_GT(BNode(other.c_str()).WriteAttr("META:other", B_STRING_TYPE, 0, "a", 2), 0);
	ASSERT_EQ(symlink(labelled.c_str(), dir.file("link-to-labelled").c_str()), 0);
	ASSERT_EQ(symlink(plain.c_str(), dir.file("link-to-plain").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
	std::string vanishing = dir.file("vanishing");
	ASSERT_TRUE(test::write_file(vanishing, "x"));

	struct Case {
		const char* leaf;
		bool expected;
	} cases[] = {
		{"labelled", true},
		{"plain", false},
		{"other-attribute", false},
		{"link-to-labelled", true},
		{"link-to-plain", false},
		{"dangling", false},
		{"vanishing", false},
	};
	entry_ref vanishingRef;
	ASSERT_EQ(get_ref_for_path(vanishing.c_str(), &vanishingRef), B_OK);
	ASSERT_EQ(unlink(vanishing.c_str()), 0);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.leaf);
		entry_ref ref = vanishingRef;
		if (std::string(c.leaf) != "vanishing") {
			ASSERT_EQ(get_ref_for_path(dir.file(c.leaf).c_str(), &ref), B_OK);
		}
		EXPECT_EQ(ref_may_have_attribute(&ref, kName), c.expected);
		EXPECT_EQ(node_has_attribute(ref, kName), c.expected);
	}
	// A ref whose folder is unknown cannot be probed: the caller opens it.
	entry_ref bare(0, 0, "labelled");
	EXPECT_TRUE(ref_may_have_attribute(&bare, kName));
}

}  // namespace
