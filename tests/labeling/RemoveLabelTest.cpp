// RemoveLabel on real files: each row with its resulting attributes and
// trace, and the failures that must not cost the user an icon.
#include "AddLabel.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"

#include "EngineTestSupport.h"
#include "LabelStateSupport.h"

#include <Errors.h>
#include <GenericIcons.h>
#include <String.h>

#include <ctime>

namespace {

using enginetest::Bytes;
using enginetest::make_icon;
using enginetest::read_attr;
using enginetest::write_attr;
using enginetest::Attr;
using enginetest::FileState;
using enginetest::apply_state;
using enginetest::expect_state;

const Bytes kOwnLarge = make_icon(32, 1);
const Bytes kOwnMini = make_icon(16, 1);
const Bytes kTintLarge = enginetest::expected_tint(kOwnLarge, Red);
const Bytes kTintMini = enginetest::expected_tint(kOwnMini, Red);
const Bytes kHot = enginetest::label_bytes("Hot");

// What labelling tints on a file of no type without icons of its own: the
// generic document icon.
Bytes
generic(icon_size size)
{
	const uint8* bits = platform::GenericIcons::Bits(platform::GenericIcon::kDocument, size);
	return Bytes(bits, bits + (size == B_LARGE_ICON ? 1024 : 256));
}
const Bytes kLabelledLarge = enginetest::expected_tint(generic(B_LARGE_ICON), Red);
const Bytes kLabelledMini = enginetest::expected_tint(generic(B_MINI_ICON), Red);



std::string
unlabel(const std::vector<std::string>& paths, bool doModify = true)
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : paths)
		enginetest::add_ref(&refs, path);
	refs.AddString("kept", "yes");
	std::string trace = enginetest::capture_stdout([&] { RemoveLabel(&refs, doModify); });
	EXPECT_FALSE(refs.HasRef("refs"));
	EXPECT_TRUE(refs.HasString("kept"));
	return trace;
}

// The explanation an attribute removal prints for an absent attribute.
std::string
absent_removal(const char* name)
{
	return std::string("node.RemoveAttr(") + name + ") Explanation: "
		+ status_text(B_ENTRY_NOT_FOUND) + "\n";
}

TEST(RemoveLabelTest, EachRowOfTheDecisionTable)
{
	struct Row {
		const char* leaf;
		FileState start;
		std::string trace;
		FileState end;
	};
	const Row rows[] = {
		{"row1", {{}, kOwnLarge, kOwnMini, {}, {}}, "NO LABEL\n", {{}, kOwnLarge, kOwnMini, {}, {}}},
		// Row 1 does not look at backups.
		{"row1-backups", {{}, kTintLarge, {}, kOwnLarge, {}}, "NO LABEL\n",
			{{}, kTintLarge, {}, kOwnLarge, {}}},
		// The icons labelling wrote go.
		{"row2", {kHot, kLabelledLarge, kLabelledMini, {}, {}}, "GOT LABEL\nNO BACKUP-ICON\n",
			{{}, {}, {}, {}, {}}},
		// Relabelled with tinting where only the platform's choice offers an
		// icon: each label tinted the last one, and the result is still
		// recognised as labelling's.
		{"row2-tinted-thrice",
			{kHot, enginetest::expected_tint(enginetest::expected_tint(kLabelledLarge, Blue), Green),
				enginetest::expected_tint(enginetest::expected_tint(kLabelledMini, Blue), Green),
				{}, {}},
			"GOT LABEL\nNO BACKUP-ICON\n", {{}, {}, {}, {}, {}}},
		// Own icons that no labelling wrote (their backup failed, or they
		// came after a label without tinting) are the user's and stay.
		{"row2-users-icons", {kHot, kOwnLarge, kOwnMini, {}, {}}, "GOT LABEL\nNO BACKUP-ICON\n",
			{{}, kOwnLarge, kOwnMini, {}, {}}},
		{"row2-tint-of-users-icon", {kHot, kTintLarge, kLabelledMini, {}, {}},
			"GOT LABEL\nNO BACKUP-ICON\n", {{}, kTintLarge, {}, {}, {}}},
		// Labelled with tinting off and no icon of its own: both removals fail.
		{"row2-no-icons", {kHot, {}, {}, {}, {}},
			"GOT LABEL\nNO BACKUP-ICON\n" + absent_removal(LARGE_ICON_ATTR)
				+ absent_removal(MINI_ICON_ATTR),
			{{}, {}, {}, {}, {}}},
		// A mini icon of its own but no large one, labelled without
		// tinting: no backup was made, and the user's mini icon stays.
		{"row2-mini-only", {kHot, {}, kOwnMini, {}, {}},
			"GOT LABEL\nNO BACKUP-ICON\n" + absent_removal(LARGE_ICON_ATTR),
			{{}, {}, kOwnMini, {}, {}}},
		{"row3", {kHot, kTintLarge, kTintMini, kOwnLarge, kOwnMini}, "GOT LABEL\nGOT BACKUP-ICON\n",
			{{}, kOwnLarge, kOwnMini, {}, {}}},
		// An empty mini backup is a failed restore: the label and both
		// backups stay.
		{"row3-empty-mini-backup", {kHot, kTintLarge, kTintMini, kOwnLarge, Bytes{}},
			"GOT LABEL\nGOT BACKUP-ICON\nnode.ReadAttr(" MINI_BACKUP_ATTR ") Explanation: "
				+ std::string(status_text(B_OK)) + "\n",
			{kHot, kOwnLarge, kTintMini, kOwnLarge, Bytes{}}},
		// No mini backup: the tinted mini icon stays, and its backup's
		// removal fails.
		{"row3-no-mini-backup", {kHot, kTintLarge, kTintMini, kOwnLarge, {}},
			"GOT LABEL\nGOT BACKUP-ICON\n" + absent_removal(MINI_BACKUP_ATTR),
			{{}, kOwnLarge, kTintMini, {}, {}}},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.leaf);
		test::TempDir dir;
		std::string path = dir.file(row.leaf);
		ASSERT_TRUE(test::write_file(path, "data"));
		apply_state(path, row.start);
		enginetest::set_old_mtime(path);
		time_t before = time(NULL);
		EXPECT_EQ(unlabel({path}), row.trace);
		expect_state(path, row.end);
		EXPECT_GE(enginetest::mtime_of(path), before) << "set for every file, labelled or not";
	}
}

TEST(RemoveLabelTest, UndoesWhatLabellingDid)
{
	// Through the real AddLabel, with own icons, tint on and off.
	for (bool doTint : {true, false}) {
		test::TempDir dir;
		std::string path = dir.file("own");
		ASSERT_TRUE(test::write_file(path, "data"));
		apply_state(path, {{}, kOwnLarge, kOwnMini, {}, {}});
		BMessage refs(B_REFS_RECEIVED), settings;
		enginetest::add_ref(&refs, path);
		BString label("Hot");
		enginetest::capture_stdout([&] { AddLabel(&refs, &label, doTint, false, &settings); });
		EXPECT_EQ(unlabel({path}), "GOT LABEL\nGOT BACKUP-ICON\n");
		expect_state(path, {{}, kOwnLarge, kOwnMini, {}, {}});
	}
}

TEST(RemoveLabelTest, ModificationTimeFollowsTheOption)
{
	test::TempDir dir;
	std::string path = dir.file("kept");
	ASSERT_TRUE(test::write_file(path, "data"));
	apply_state(path, {kHot, {}, {}, {}, {}});
	enginetest::set_old_mtime(path);
	unlabel({path}, false);
	EXPECT_EQ(enginetest::mtime_of(path), 1000000000);
	EXPECT_FALSE(read_attr(path, LABEL_ATTR).has_value());
}

TEST(RemoveLabelTest, AFailedRestoreKeepsTheLabelAndTheBackups)
{
	// The own large icon is gone (tinting wrote only a mini icon), and the
	// attribute space is full, so putting the large icon back fails.
	test::TempDir dir;
	std::string path = dir.file("full");
	ASSERT_TRUE(test::write_file(path, "data"));
	apply_state(path, {kHot, {}, kTintMini, kOwnLarge, kOwnMini});
	if (!enginetest::fill_attribute_space(path))
		GTEST_SKIP() << "this file system never runs out of attribute space";
	std::string trace = unlabel({path});
	const std::string head = std::string("GOT LABEL\nGOT BACKUP-ICON\n")
		+ "node.WriteAttr(BEOS:L:STD_ICON) Explanation: " + status_text(B_DEVICE_FULL) + "\n";
	EXPECT_EQ(trace.substr(0, head.size()), head) << trace;
	EXPECT_EQ(trace.find("RemoveAttr(HUEMARK"), std::string::npos) << trace;
	// The file stays labelled and backed up, so the next removal tries
	// again and the next labelling restores instead of backing up a tint.
	EXPECT_EQ(read_attr(path, LABEL_ATTR), kHot);
	EXPECT_EQ(read_attr(path, LARGE_BACKUP_ATTR), kOwnLarge) << "the only copy of the icon";
	EXPECT_EQ(read_attr(path, MINI_BACKUP_ATTR), kOwnMini);
}

TEST(RemoveLabelFileSystemTest, NoUserAttributesReadsAsUnlabelled)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a ramfs";
	enginetest::ScratchMount ramfs("ramfs", nullptr);
	ASSERT_TRUE(ramfs.Mounted());
	std::string path = ramfs.file("plain");
	ASSERT_TRUE(test::write_file(path, "data"));
	enginetest::set_old_mtime(path);
	time_t before = time(NULL);
	EXPECT_EQ(unlabel({path}), "NO LABEL\n");
	EXPECT_GE(enginetest::mtime_of(path), before);
}

TEST(RemoveLabelFileSystemTest, ReadOnlyFileSystemLosesNothing)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a tmpfs read-only";
	enginetest::ScratchMount tmpfs("tmpfs", "size=1m");
	ASSERT_TRUE(tmpfs.Mounted());
	std::string path = tmpfs.file("labelled");
	ASSERT_TRUE(test::write_file(path, "data"));
	FileState start = {kHot, kTintLarge, kTintMini, kOwnLarge, kOwnMini};
	apply_state(path, start);
	ASSERT_TRUE(tmpfs.RemountReadOnly());
	std::string ro = std::string("Explanation: ") + status_text(B_READ_ONLY_DEVICE) + "\n";
	// The restore fails first, so the label is not even tried.
	EXPECT_EQ(unlabel({path}), "GOT LABEL\nGOT BACKUP-ICON\nnode.WriteAttr(BEOS:L:STD_ICON) " + ro
		+ "node.WriteAttr(BEOS:M:STD_ICON) " + ro);
	expect_state(path, start);
}

}  // namespace
