// AddLabel on real files: one file per way of labelling, with the
// resulting attributes checked byte for byte and the trace line by line,
// then the cases where labelling goes wrong most easily.
#include "AddLabel.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"
#include "RunReport.h"

#include "EngineTestSupport.h"
#include "LabelStateSupport.h"

#include <Errors.h>
#include <MimeType.h>
#include <String.h>

#include <ctime>

namespace {

using enginetest::Bytes;
using enginetest::expected_tint;
using enginetest::make_icon;
using enginetest::read_attr;
using enginetest::write_attr;
using enginetest::Attr;
using enginetest::FileState;
using enginetest::apply_state;
using enginetest::expect_state;

const char* const kDocType = "application/x-huemark-doc";

// The icons the test type offers the lookup.
const Bytes kTypeLarge = make_icon(32, 2);
const Bytes kTypeMini = make_icon(16, 2);
// A file's own icons, and backups that differ from them.
const Bytes kOwnLarge = make_icon(32, 1);
const Bytes kOwnMini = make_icon(16, 1);
const Bytes kBackupLarge = make_icon(32, 3);
const Bytes kBackupMini = make_icon(16, 3);

void
install_type_icons()
{
	std::unique_ptr<BBitmap> large(enginetest::icon_bitmap(kTypeLarge));
	std::unique_ptr<BBitmap> mini(enginetest::icon_bitmap(kTypeMini));
	ASSERT_EQ(BMimeType(kDocType).SetIcon(large.get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(BMimeType(kDocType).SetIcon(mini.get(), B_MINI_ICON), B_OK);
}

std::string
lookup_trace(const std::string& leaf)
{
	return "File: " + leaf + " (" + kDocType + ")\nNO ICON: Node has no PrefApp.\n"
		"GOT ICON: from filetype\n";
}

// The trace of a copy whose source is present but empty.
std::string
empty_read(const char* source)
{
	return std::string("node.ReadAttr(") + source + ") Explanation: " + status_text(B_OK) + "\n";
}


std::string
label_files(const std::vector<std::string>& paths, const char* label, bool doTint,
	bool doModify = true, BMessage* settings = nullptr)
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : paths)
		enginetest::add_ref(&refs, path);
	BMessage empty;
	BString name(label);
	std::string trace = enginetest::capture_stdout([&] {
		AddLabel(&refs, &name, doTint, doModify, settings != nullptr ? settings : &empty);
	});
	EXPECT_FALSE(refs.HasRef("refs"));
	return trace;
}

class AddLabelTest : public testing::Test {
protected:
	void SetUp() override { install_type_icons(); }

	std::string NewFile(const char* leaf, const FileState& state = {})
	{
		std::string path = fDir.file(leaf);
		EXPECT_TRUE(test::write_file(path, "data"));
		enginetest::set_type(path, kDocType);
		apply_state(path, state);
		return path;
	}

	test::TempDir fDir;
};

TEST_F(AddLabelTest, EachRowOfTheDecisionTable)
{
	const Bytes hot = enginetest::label_bytes("Hot");
	const Bytes cool = enginetest::label_bytes("Cool");
	const Bytes tintedLarge = expected_tint(kOwnLarge, Red);
	const Bytes tintedMini = expected_tint(kOwnMini, Red);
	struct Row {
		const char* leaf;
		FileState start;
		bool doTint;
		std::string trace;
		FileState end;
	};
	const Row rows[] = {
		{"row1", {}, false, "NO LABEL\nNO ICON\n", {hot, {}, {}, {}, {}}},
		{"row2", {}, true, "NO LABEL\nNO ICON\n" + lookup_trace("row2"),
			{hot, expected_tint(kTypeLarge, Red), expected_tint(kTypeMini, Red), {}, {}}},
		{"row3", {{}, kOwnLarge, kOwnMini, {}, {}}, false, "NO LABEL\nGOT ICON\n",
			{hot, kOwnLarge, kOwnMini, kOwnLarge, kOwnMini}},
		{"row4", {{}, kOwnLarge, kOwnMini, {}, {}}, true, "NO LABEL\nGOT ICON\n",
			{hot, tintedLarge, tintedMini, kOwnLarge, kOwnMini}},
		// An own large icon without a mini one: the mini icon shown is the
		// type's, and that is what gets tinted and stored.
		{"row4-no-mini", {{}, kOwnLarge, {}, {}, {}}, true, "NO LABEL\nGOT ICON\n",
			{hot, tintedLarge, expected_tint(kTypeMini, Red), kOwnLarge, {}}},
		// Backups made before a label was removed by other means are
		// overwritten with the current icons.
		{"row3-stale-backup", {{}, kOwnLarge, kOwnMini, kBackupLarge, kBackupMini}, false,
			"NO LABEL\nGOT ICON\n", {hot, kOwnLarge, kOwnMini, kOwnLarge, kOwnMini}},
		{"row5", {cool, kOwnLarge, kOwnMini, kBackupLarge, kBackupMini}, false, "LABEL\n",
			{hot, kOwnLarge, kOwnMini, kBackupLarge, kBackupMini}},
		// The icons an earlier labelling wrote are tinted over from the
		// lookup's icon.
		{"row6", {cool, expected_tint(kTypeLarge, LightBlue), expected_tint(kTypeMini, LightBlue),
			{}, {}}, true, "LABEL\nNO BACKUP-ICON\n" + lookup_trace("row6"),
			{hot, expected_tint(kTypeLarge, Red), expected_tint(kTypeMini, Red), {}, {}}},
		// Own icons no labelling wrote on a labelled file without a backup
		// (its backup failed): they are the only copy and stay as they are.
		{"row6-users-icons", {cool, kOwnLarge, kOwnMini, {}, {}}, true,
			"LABEL\nNO BACKUP-ICON\n" + lookup_trace("row6-users-icons"),
			{hot, kOwnLarge, kOwnMini, {}, {}}},
		{"row7", {cool, kOwnLarge, kOwnMini, kBackupLarge, kBackupMini}, true,
			"LABEL\nGOT BACKUP-ICON\n",
			{hot, expected_tint(kBackupLarge, Red), expected_tint(kBackupMini, Red), kBackupLarge,
				kBackupMini}},
		// An icon attribute that is there but empty reads as 0 bytes: its
		// copy is a failed read with status 0 and writes nothing. Backups
		// are a pair or nothing: no lone large or mini backup stays.
		{"row3-empty-mini", {{}, kOwnLarge, Bytes{}, {}, {}}, false,
			"NO LABEL\nGOT ICON\n" + empty_read(MINI_ICON_ATTR),
			{hot, kOwnLarge, Bytes{}, {}, {}}},
		{"row3-empty-large", {{}, Bytes{}, kOwnMini, {}, {}}, false,
			"NO LABEL\nGOT ICON\n" + empty_read(LARGE_ICON_ATTR),
			{hot, Bytes{}, kOwnMini, {}, {}}},
		// An own large icon without a mini one takes an older mini backup
		// away, so the pair is of one moment.
		{"row3-stale-mini-backup", {{}, kOwnLarge, {}, kBackupLarge, kBackupMini}, false,
			"NO LABEL\nGOT ICON\n", {hot, kOwnLarge, {}, kOwnLarge, {}}},
		{"row7-empty-mini-backup", {cool, kOwnLarge, kOwnMini, kBackupLarge, Bytes{}}, true,
			"LABEL\nGOT BACKUP-ICON\n" + empty_read(MINI_BACKUP_ATTR),
			{hot, expected_tint(kBackupLarge, Red), tintedMini, kBackupLarge, Bytes{}}},
		// Without a mini backup the current mini icon stays and is tinted
		// once more.
		{"row7-no-mini-backup", {cool, kOwnLarge, kOwnMini, kBackupLarge, {}}, true,
			"LABEL\nGOT BACKUP-ICON\n",
			{hot, expected_tint(kBackupLarge, Red), tintedMini, kBackupLarge, {}}},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.leaf);
		std::string path = NewFile(row.leaf, row.start);
		enginetest::set_old_mtime(path);
		time_t before = time(NULL);
		EXPECT_EQ(label_files({path}, "Hot", row.doTint), row.trace);
		expect_state(path, row.end);
		EXPECT_GE(enginetest::mtime_of(path), before);
		EXPECT_EQ(test::read_file(path), "data");
	}
}

TEST_F(AddLabelTest, RelabellingStartsFromTheUntintedIcons)
{
	// Own icons: a second colour ends as if only that one had been used.
	std::string twice = NewFile("twice", {{}, kOwnLarge, kOwnMini, {}, {}});
	std::string once = NewFile("once", {{}, kOwnLarge, kOwnMini, {}, {}});
	label_files({twice}, "Hot", true);
	EXPECT_EQ(label_files({twice}, "Cool", true), "LABEL\nGOT BACKUP-ICON\n");
	label_files({once}, "Cool", true);
	FileState coolOnce = {enginetest::label_bytes("Cool"), expected_tint(kOwnLarge, LightBlue),
		expected_tint(kOwnMini, LightBlue), kOwnLarge, kOwnMini};
	expect_state(twice, coolOnce);
	expect_state(once, coolOnce);

	// No icons of its own: both passes tint the lookup's icon.
	std::string plain = NewFile("plain");
	label_files({plain}, "Hot", true);
	label_files({plain}, "Personal", true);
	expect_state(plain, {enginetest::label_bytes("Personal"), expected_tint(kTypeLarge, Blue),
		expected_tint(kTypeMini, Blue), {}, {}});

	// Tinting off keeps the previous tint and only renames.
	label_files({plain}, "Hot", false);
	expect_state(plain, {enginetest::label_bytes("Hot"), expected_tint(kTypeLarge, Blue),
		expected_tint(kTypeMini, Blue), {}, {}});
}

TEST_F(AddLabelTest, AFileListedTwiceIsLabelledTwice)
{
	std::string path = NewFile("dup", {{}, kOwnLarge, kOwnMini, {}, {}});
	EXPECT_EQ(label_files({path, path}, "Hot", true),
		"NO LABEL\nGOT ICON\nLABEL\nGOT BACKUP-ICON\n");
	expect_state(path, {enginetest::label_bytes("Hot"), expected_tint(kOwnLarge, Red),
		expected_tint(kOwnMini, Red), kOwnLarge, kOwnMini});
}

TEST_F(AddLabelTest, ALinkLabelsItsTarget)
{
	std::string target = NewFile("target", {{}, kOwnLarge, kOwnMini, {}, {}});
	std::string link = fDir.file("link");
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	EXPECT_EQ(label_files({link}, "Hot", true), "NO LABEL\nGOT ICON\n");
	expect_state(target, {enginetest::label_bytes("Hot"), expected_tint(kOwnLarge, Red),
		expected_tint(kOwnMini, Red), kOwnLarge, kOwnMini});
}

TEST_F(AddLabelTest, RefsAreConsumedAndOtherFieldsStay)
{
	std::string a = NewFile("a");
	std::string b = NewFile("b");
	BMessage refs(B_REFS_RECEIVED);
	enginetest::add_ref(&refs, a);
	enginetest::add_ref(&refs, b);
	refs.AddInt32("other", 42);
	BString label("Hot");
	BMessage settings;
	enginetest::capture_stdout([&] { AddLabel(&refs, &label, false, false, &settings); });
	EXPECT_FALSE(refs.HasRef("refs"));
	int32 other = 0;
	EXPECT_EQ(refs.FindInt32("other", &other), B_OK);
	EXPECT_EQ(other, 42);
	EXPECT_EQ(read_attr(a, LABEL_ATTR), enginetest::label_bytes("Hot"));
	EXPECT_EQ(read_attr(b, LABEL_ATTR), enginetest::label_bytes("Hot"));
}

TEST_F(AddLabelTest, NamesAndTheirColours)
{
	BMessage settings;
	settings.AddString("label1", "Same");
	settings.AddString("label2", "");
	settings.AddString("label5", "Same");

	// Two slots with one name: the higher slot's colour.
	std::string same = NewFile("same", {{}, kOwnLarge, kOwnMini, {}, {}});
	label_files({same}, "Same", true, true, &settings);
	EXPECT_EQ(read_attr(same, LARGE_ICON_ATTR), expected_tint(kOwnLarge, Blue));

	// An empty name is stored as its NUL alone and has slot 2's colour.
	std::string empty = NewFile("empty", {{}, kOwnLarge, kOwnMini, {}, {}});
	label_files({empty}, "", true, true, &settings);
	EXPECT_EQ(read_attr(empty, LABEL_ATTR), Bytes{0});
	EXPECT_EQ(read_attr(empty, LARGE_ICON_ATTR), expected_tint(kOwnLarge, Red));

	// A name no slot carries is written, and the icons are left alone.
	std::string unknown = NewFile("unknown", {{}, kOwnLarge, kOwnMini, {}, {}});
	EXPECT_EQ(label_files({unknown}, "Nobody", true, true, &settings),
		"NO COLOR: no label slot is named \"Nobody\", icons left as they are\n"
		"NO LABEL\nGOT ICON\n");
	expect_state(unknown, {enginetest::label_bytes("Nobody"), kOwnLarge, kOwnMini, kOwnLarge,
		kOwnMini});

	// A UTF-8 name is stored byte for byte.
	std::string utf8 = NewFile("utf8");
	label_files({utf8}, "\xE5\xB7\xA5\xE4\xBD\x9C", false);
	EXPECT_EQ(read_attr(utf8, LABEL_ATTR), enginetest::label_bytes("\xE5\xB7\xA5\xE4\xBD\x9C"));
}

TEST_F(AddLabelTest, ModificationTimeFollowsTheOption)
{
	std::string kept = NewFile("kept");
	enginetest::set_old_mtime(kept);
	label_files({kept}, "Hot", true, false);
	EXPECT_EQ(enginetest::mtime_of(kept), 1000000000);
}

TEST_F(AddLabelTest, AVanishedFileIsReportedAndTheBatchGoesOn)
{
	std::string gone = NewFile("gone");
	std::string after = NewFile("after");
	BMessage refs(B_REFS_RECEIVED);
	enginetest::add_ref(&refs, gone);
	enginetest::add_ref(&refs, after);
	ASSERT_EQ(unlink(gone.c_str()), 0);
	BString label("Hot");
	BMessage settings;
	std::string trace = enginetest::capture_stdout(
		[&] { AddLabel(&refs, &label, true, true, &settings); });
	const std::string head = "NO LABEL\nnode.WriteAttr(META:label) Explanation: ";
	ASSERT_EQ(trace.substr(0, head.size()), head) << trace;
	EXPECT_NE(trace.find("\nNO ICON\nFile: gone ()\n"), std::string::npos) << trace;
	EXPECT_NE(trace.find("NO ICON: GetTrackerIcon()\n"), std::string::npos) << trace;
	EXPECT_NE(trace.find("MyGetTrackerIcon() Explanation: "), std::string::npos) << trace;
	EXPECT_EQ(access(gone.c_str(), F_OK), -1) << "nothing may create the vanished file";
	EXPECT_EQ(read_attr(after, LABEL_ATTR), enginetest::label_bytes("Hot"));
	EXPECT_FALSE(refs.HasRef("refs"));
}

// A run checks a folder once for all its files; when the folder goes away,
// or turns into a file, in the middle of the run, the rest of its files fail
// with the trace and the reason a file whose folder had gone before the run
// gets, and the run goes on with the next folder.
TEST_F(AddLabelTest, AFolderThatGoesMidRunFailsItsFilesAsIfGoneBefore)
{
	struct Change {
		const char* what;
		void (*apply)(const std::string& folder, const std::string& aside);
	};
	const Change changes[] = {
		{"removed", [](const std::string& folder, const std::string&) {
			 for (const char* leaf : {"/first", "/second"})
				 unlink((folder + leaf).c_str());
			 rmdir(folder.c_str());
		 }},
		{"replaced by a file", [](const std::string& folder, const std::string& aside) {
			 rename(folder.c_str(), aside.c_str());
			 test::write_file(folder, "not a folder");
		 }},
	};
	auto run = [](BMessage* refs, LabelRunReport* report) {
		BString label("Hot");
		BMessage settings;
		return enginetest::capture_stdout(
			[&] { AddLabel(refs, &label, true, true, &settings, report); });
	};
	for (const Change& change : changes) {
		SCOPED_TRACE(change.what);
		test::TempDir dir;
		auto make = [&](const std::string& path) {
			ASSERT_TRUE(test::write_file(path, "data"));
			enginetest::set_type(path, kDocType);
		};
		std::string gone = dir.file("gone"), going = dir.file("going"), stays = dir.file("stays");
		for (const std::string& folder : {gone, going, stays})
			ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
		make(gone + "/second");
		make(going + "/first");
		make(going + "/second");
		make(stays + "/third");

		// The folder gone before the run: what the file's failure looks like.
		BMessage before(B_REFS_RECEIVED);
		enginetest::add_ref(&before, gone + "/second");
		change.apply(gone, dir.file("gone-aside"));
		LabelRunReport beforeReport;
		std::string beforeTrace = run(&before, &beforeReport);
		ASSERT_EQ(beforeReport.Failures().size(), 1u);

		BMessage refs(B_REFS_RECEIVED);
		for (const std::string& path : {going + "/first", going + "/second", stays + "/third"})
			enginetest::add_ref(&refs, path);
		LabelRunReport report;
		report.onFileDone = [&](int32 done) {
			if (done == 1)
				change.apply(going, dir.file("going-aside"));
		};
		std::string trace = run(&refs, &report);

		ASSERT_EQ(report.Failures().size(), 1u) << trace;
		EXPECT_EQ(report.Failures()[0].path, beforeReport.Failures()[0].path);
		EXPECT_EQ(report.Failures()[0].reason, beforeReport.Failures()[0].reason);
		EXPECT_EQ(report.Failures()[0].reason, status_text(B_ENTRY_NOT_FOUND));
		std::string first = "NO LABEL\nNO ICON\n" + lookup_trace("first");
		std::string third = "NO LABEL\nNO ICON\n" + lookup_trace("third");
		EXPECT_EQ(trace, first + beforeTrace + third);
		EXPECT_EQ(read_attr(stays + "/third", LABEL_ATTR), enginetest::label_bytes("Hot"));
		std::string aside = dir.file("going-aside");
		if (access(aside.c_str(), F_OK) == 0) {
			EXPECT_EQ(read_attr(aside + "/second", LABEL_ATTR), std::nullopt)
				<< "the file moved away with its folder is not the ref's any more";
		}
	}
}

// A backup that can't be written leaves a labelled file with its own,
// untinted icons and no backup: no later run may tint over them or remove
// them. Whole attribute space full, or room for the large backup only.
TEST_F(AddLabelTest, AFailedBackupLeavesTheOwnIconsAloneForGood)
{
	struct Case {
		const char* leaf;
		size_t room;
		const char* probe;
		const char* failedWrite;
	};
	const Case cases[] = {
		{"full", 160, "user.zprobe", "node.WriteAttr(HUEMARK:L:ICON_BKP) "},
		{"room-for-large", 1024 + 16, "user." LARGE_BACKUP_ATTR,
			"node.WriteAttr(HUEMARK:M:ICON_BKP) "},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.leaf);
		std::string path = NewFile(c.leaf, {{}, kOwnLarge, kOwnMini, {}, {}});
		if (!enginetest::fill_attribute_space(path, c.room, c.probe))
			GTEST_SKIP() << "this file system never runs out of attribute space";
		std::string trace = label_files({path}, "Hot", true);
		const std::string head = std::string("NO LABEL\nGOT ICON\n") + c.failedWrite
			+ "Explanation: " + status_text(B_DEVICE_FULL) + "\n";
		EXPECT_EQ(trace, head);
		const FileState kept = {enginetest::label_bytes("Hot"), kOwnLarge, kOwnMini, {}, {}};
		expect_state(path, kept);

		// Relabelled with tinting: the lookup runs, its icon is not written.
		EXPECT_EQ(label_files({path}, "Hot", true),
			"LABEL\nNO BACKUP-ICON\n" + lookup_trace(c.leaf));
		expect_state(path, kept);

		// Unlabelled: the icons are not labelling's tints and stay.
		BMessage refs(B_REFS_RECEIVED);
		enginetest::add_ref(&refs, path);
		EXPECT_EQ(enginetest::capture_stdout([&] { RemoveLabel(&refs, false); }),
			"GOT LABEL\nNO BACKUP-ICON\n");
		expect_state(path, {{}, kOwnLarge, kOwnMini, {}, {}});
	}
}

TEST(AddLabelFileSystemTest, NoUserAttributes)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a ramfs";
	enginetest::ScratchMount ramfs("ramfs", nullptr);
	ASSERT_TRUE(ramfs.Mounted());
	std::string path = ramfs.file("plain");
	ASSERT_TRUE(test::write_file(path, "data"));
	enginetest::set_old_mtime(path);
	time_t before = time(NULL);
	std::string trace = label_files({path}, "Hot", true);
	// Every attribute call fails and says so; the file is still touched.
	const std::string head = "NO LABEL\nnode.WriteAttr(META:label) Explanation: ";
	ASSERT_EQ(trace.substr(0, head.size()), head) << trace;
	EXPECT_NE(trace.find("\nNO ICON\nFile: plain ("), std::string::npos) << trace;
	// Without its label a file is given no tinted icon: the next labelling
	// would take it for the file's own.
	EXPECT_EQ(trace.find("SetIcon"), std::string::npos) << trace;
	EXPECT_GE(enginetest::mtime_of(path), before);
	EXPECT_EQ(test::read_file(path), "data");
}

TEST(AddLabelFileSystemTest, ReadOnlyFileSystemLosesNothing)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a tmpfs read-only";
	install_type_icons();
	enginetest::ScratchMount tmpfs("tmpfs", "size=1m");
	ASSERT_TRUE(tmpfs.Mounted());
	std::string path = tmpfs.file("labelled");
	ASSERT_TRUE(test::write_file(path, "data"));
	FileState start = {enginetest::label_bytes("Cool"), kOwnLarge, kOwnMini, kBackupLarge,
		kBackupMini};
	apply_state(path, start);
	ASSERT_TRUE(tmpfs.RemountReadOnly());

	std::string trace = label_files({path}, "Hot", true);
	std::string ro = std::string("Explanation: ") + status_text(B_READ_ONLY_DEVICE) + "\n";
	EXPECT_EQ(trace, "LABEL\nnode.WriteAttr(META:label) " + ro + "GOT BACKUP-ICON\n"
		"node.WriteAttr(BEOS:L:STD_ICON) " + ro + "node.WriteAttr(BEOS:M:STD_ICON) " + ro
		+ "node_info.SetIcon(large_icon) " + ro + "node_info.SetIcon(mini_icon) " + ro);
	expect_state(path, start);
}

}  // namespace
