// The engine's mirror of labels into "user.xdg.tags" on real files, on a
// machine without a D-Bus session (the emblems are skipped without a word;
// a bus without the metadata service gets one line on standard error per
// run, see EmblemGvfsTest), and the engine's trace left as it was.
#include "AddLabel.h"
#include "LabelMirror.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"
#include "XdgTags.h"

#include "EngineTestSupport.h"

#include <String.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The raw attribute as Dolphin reads it; nullopt when absent.
std::optional<std::string>
raw_xattr(const std::string& path, const char* name)
{
	char buffer[4096];
	ssize_t got = getxattr(path.c_str(), name, buffer, sizeof(buffer));
	if (got < 0)
		return std::nullopt;
	return std::string(buffer, (size_t)got);
}

void
set_raw_tags(const std::string& path, const std::string& value)
{
	ASSERT_EQ(setxattr(path.c_str(), "user.xdg.tags", value.data(), value.size(), 0), 0);
}

class LabelMirrorTest : public testing::Test {
protected:
	void SetUp() override
	{
		// No session bus for this process, whatever the caller's is.
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		LabelMirror::SetEnabled(true);
	}
	void TearDown() override { LabelMirror::SetEnabled(true); }

	std::string MakeFile(const std::string& leaf)
	{
		std::string path = fDir.file(leaf);
		EXPECT_TRUE(test::write_file(path, "x"));
		return path;
	}

	std::string Label(const std::vector<std::string>& paths, const char* name)
	{
		BMessage refs(B_REFS_RECEIVED);
		for (const std::string& path : paths)
			enginetest::add_ref(&refs, path);
		BString label(name);
		return enginetest::capture_stdout(
			[&] { AddLabel(&refs, &label, false, false, &fSettings); });
	}

	std::string Unlabel(const std::vector<std::string>& paths)
	{
		BMessage refs(B_REFS_RECEIVED);
		for (const std::string& path : paths)
			enginetest::add_ref(&refs, path);
		return enginetest::capture_stdout([&] { RemoveLabel(&refs, false); });
	}

	test::TempDir fDir;
	BMessage fSettings;
};

TEST_F(LabelMirrorTest, TagFollowsTheLabelAndLeavesTheUsersTags)
{
	struct Case {
		const char* leaf;
		std::optional<std::string> before;
		std::optional<std::string> hot, cool, removed;
	};
	const Case cases[] = {
		{"no-tags", std::nullopt, "Hot", "Cool", std::nullopt},
		{"other-tags", "work,2026", "work,2026,Hot", "work,2026,Cool", "work,2026"},
		{"already-hot", "Hot", "Hot", "Hot,Cool", "Hot"},
		{"empty-value", "", "Hot", "Cool", std::nullopt},
	};
	std::vector<std::string> paths;
	for (const Case& c : cases) {
		paths.push_back(MakeFile(c.leaf));
		if (c.before)
			set_raw_tags(paths.back(), *c.before);
	}
	auto expect = [&](std::optional<std::string> Case::*step, const char* when) {
		for (size_t i = 0; i < paths.size(); i++) {
			EXPECT_EQ(raw_xattr(paths[i], "user.xdg.tags"), cases[i].*step)
				<< cases[i].leaf << " " << when;
		}
	};
	Label(paths, "Hot");
	expect(&Case::hot, "labelled Hot");
	// The tag a user had before is theirs: no record claims it.
	EXPECT_EQ(raw_xattr(paths[2], "user.HUEMARK:XDG_TAG"), std::nullopt);
	EXPECT_EQ(raw_xattr(paths[0], "user.HUEMARK:XDG_TAG"), std::string("Hot", 4));
	Label(paths, "Cool");
	expect(&Case::cool, "relabelled Cool");
	Label(paths, "Cool");
	expect(&Case::cool, "relabelled Cool again");
	Unlabel(paths);
	expect(&Case::removed, "unlabelled");
	for (const std::string& path : paths)
		EXPECT_EQ(raw_xattr(path, "user.HUEMARK:XDG_TAG"), std::nullopt) << path;
}

TEST_F(LabelMirrorTest, TagsTheUserChangedMeanwhileStay)
{
	std::string path = MakeFile("edited");
	Label({path}, "Hot");
	// In Dolphin, the user adds two tags around ours.
	set_raw_tags(path, "first,Hot,last");
	Label({path}, "Essential");
	EXPECT_EQ(raw_xattr(path, "user.xdg.tags"), std::string("first,last,Essential"));
	Unlabel({path});
	EXPECT_EQ(raw_xattr(path, "user.xdg.tags"), std::string("first,last"));
}

// The tag list is a string without a NUL, so its type lives in the file's
// types record. A file without a record gets one naming the list; a file
// whose record already names other strings keeps their entries, through
// labelling, relabelling and unlabelling.
TEST_F(LabelMirrorTest, TheTypesRecordKeepsItsOtherEntries)
{
	std::string bare = MakeFile("bare");
	std::string other = MakeFile("other");
	{
		BNode node(other.c_str());
		ASSERT_EQ(node.WriteAttr("note", B_STRING_TYPE, 0, "no NUL", 6), 6);
	}
	auto type_of = [](const std::string& path, const char* name) {
		type_code type = 0;
		EXPECT_TRUE(enginetest::read_attr(path, name, &type).has_value()) << path << " " << name;
		return type;
	};
	Label({bare, other}, "Hot");
	for (const std::string& path : {bare, other})
		EXPECT_EQ(type_of(path, XDG_TAGS_ATTR), (type_code)B_STRING_TYPE) << path;
	EXPECT_EQ(type_of(other, "note"), (type_code)B_STRING_TYPE);
	Label({bare, other}, "Cool");
	EXPECT_EQ(type_of(other, "note"), (type_code)B_STRING_TYPE);
	EXPECT_EQ(type_of(other, XDG_TAGS_ATTR), (type_code)B_STRING_TYPE);
	Unlabel({bare, other});
	EXPECT_EQ(type_of(other, "note"), (type_code)B_STRING_TYPE);
	EXPECT_EQ(raw_xattr(bare, "user.xdg.tags"), std::nullopt);
	// A foreign list put on the unlabelled file later is not taken for ours.
	set_raw_tags(bare, "x");
	EXPECT_EQ(type_of(bare, XDG_TAGS_ATTR), (type_code)B_RAW_TYPE);
}

TEST_F(LabelMirrorTest, NameWithACommaIsOneTag)
{
	std::string path = MakeFile("comma");
	set_raw_tags(path, "work");
	Label({path}, "Project, 1");
	std::optional<std::string> tags = raw_xattr(path, "user.xdg.tags");
	ASSERT_TRUE(tags);
	EXPECT_EQ(xdg_tags_split(*tags),
		(std::vector<std::string>{"work", "Project\xE2\x80\x9A 1"}));
	Unlabel({path});
	EXPECT_EQ(raw_xattr(path, "user.xdg.tags"), std::string("work"));
}

TEST_F(LabelMirrorTest, TraceIsTheSameWithTheMirrorOnAndOff)
{
	std::vector<std::string> on = {MakeFile("on1"), MakeFile("on2")};
	std::vector<std::string> off = {MakeFile("off1"), MakeFile("off2")};
	std::string onTrace = Label(on, "Hot");
	onTrace += Label(on, "Cool");
	onTrace += Unlabel(on);
	LabelMirror::SetEnabled(false);
	std::string offTrace = Label(off, "Hot");
	offTrace += Label(off, "Cool");
	offTrace += Unlabel(off);
	EXPECT_EQ(onTrace, offTrace);
	EXPECT_EQ(onTrace.rfind("NO LABEL\nNO ICON\nNO LABEL\nNO ICON\nLABEL\n", 0), 0u) << onTrace;
	for (const std::string& path : off)
		EXPECT_EQ(raw_xattr(path, "user.xdg.tags"), std::nullopt) << path;
}

TEST_F(LabelMirrorTest, WithoutASessionBusTheEmblemsAreSkippedSilently)
{
	std::vector<std::string> paths;
	for (int i = 0; i < 20; i++)
		paths.push_back(MakeFile("f" + std::to_string(i)));
	testing::internal::CaptureStderr();
	Label(paths, "Hot");
	std::string err = testing::internal::GetCapturedStderr();
	// A headless machine: nothing could show an emblem, and a script's
	// standard error stays clean.
	EXPECT_EQ(err, "");
	// The label and the tag are there all the same.
	for (const std::string& path : paths) {
		EXPECT_EQ(raw_xattr(path, "user.META:label"), std::string("Hot", 4));
		EXPECT_EQ(raw_xattr(path, "user.xdg.tags"), std::string("Hot"));
	}
}

TEST(LabelMirrorSlotTest, SlotForNameTakesTheHighestMatch)
{
	BMessage settings;
	EXPECT_EQ(label_slot_for_name(&settings, "Hot"), 2);
	EXPECT_EQ(label_slot_for_name(&settings, "Nothing"), 0);
	settings.AddString("label5", "Hot");
	EXPECT_EQ(label_slot_for_name(&settings, "Hot"), 5);
	EXPECT_EQ(label_slot_for_name(nullptr, "Project 2"), 7);
}

}  // namespace
