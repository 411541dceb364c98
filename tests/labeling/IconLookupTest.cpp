// The icon lookup chain against a real per-user type database: which
// source answers, the trace it leaves, and the bitmaps it fills.
#include "IconLookup.h"

#include "EngineTestSupport.h"

#include <Errors.h>
#include <MimeType.h>

#include <sys/stat.h>

#include <vector>

namespace {

using enginetest::Bytes;
using enginetest::make_icon;

// Each test names its own types, so no test sees what another stored in
// the per-user type database when they share a process.
std::string
unique_type(const char* base)
{
	return std::string(base) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name();
}
const char* const kFileApp = "application/x-vnd.huemark-test-fileapp";
const char* const kTypeApp = "application/x-vnd.huemark-test-typeapp";
const char* const kSuperApp = "application/x-vnd.huemark-test-superapp";

void
give_type_icons(const char* type, int seed, bool withMini = true)
{
	std::unique_ptr<BBitmap> large(enginetest::icon_bitmap(make_icon(32, seed)));
	ASSERT_EQ(BMimeType(type).SetIcon(large.get(), B_LARGE_ICON), B_OK);
	if (withMini) {
		std::unique_ptr<BBitmap> mini(enginetest::icon_bitmap(make_icon(16, seed)));
		ASSERT_EQ(BMimeType(type).SetIcon(mini.get(), B_MINI_ICON), B_OK);
	}
}

void
give_app_icons_for(const char* app, const char* type, int seed)
{
	std::unique_ptr<BBitmap> large(enginetest::icon_bitmap(make_icon(32, seed)));
	std::unique_ptr<BBitmap> mini(enginetest::icon_bitmap(make_icon(16, seed)));
	ASSERT_EQ(BMimeType(app).SetIconForType(type, large.get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(BMimeType(app).SetIconForType(type, mini.get(), B_MINI_ICON), B_OK);
}

Bytes
bits(const BBitmap& bitmap)
{
	const uint8* p = (const uint8*)bitmap.Bits();
	return Bytes(p, p + bitmap.BitsLength());
}

struct Lookup {
	status_t status;
	std::string trace;
	Bytes large, mini;
};

Lookup
run_lookup(const std::string& path)
{
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
	Lookup result;
	result.trace = enginetest::capture_stdout(
		[&] { result.status = MyGetTrackerIcon(&ref, &large, &mini); });
	result.large = bits(large);
	result.mini = bits(mini);
	return result;
}

std::string
make_file(const test::TempDir& dir, const char* name, const char* type)
{
	std::string path = dir.file(name);
	EXPECT_TRUE(test::write_file(path, "content"));
	if (type != nullptr)
		enginetest::set_type(path, type);
	return path;
}

void
set_file_app(const std::string& path, const char* app)
{
	BNode node(path.c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.SetPreferredApp(app), B_OK);
}

TEST(IconLookupTest, FileAppThenFileTypeThenTypeApp)
{
	test::TempDir dir;
	const std::string docType = unique_type("application/x-huemark-doc");
	const char* kDocType = docType.c_str();
	// The file's own app declares an icon for a different type only.
	give_app_icons_for(kFileApp, "application/x-other", 1);
	ASSERT_EQ(BMimeType(kDocType).SetPreferredApp(kTypeApp), B_OK);
	give_app_icons_for(kTypeApp, kDocType, 2);
	std::string path = make_file(dir, "report", kDocType);
	set_file_app(path, kFileApp);

	Lookup r = run_lookup(path);
	EXPECT_EQ(r.status, B_OK);
	EXPECT_EQ(r.trace, std::string("File: report (") + kDocType + ")\n"
		"NO ICON: Node->PrefApp has no icon.\n"
		"NO ICON: Filetype (" + kDocType + ") has no icon.\n"
		"GOT ICON: from Filetype's Pref.App. (" + kTypeApp + ")\n");
	EXPECT_EQ(r.large, make_icon(32, 2));
	EXPECT_EQ(r.mini, make_icon(16, 2));

	// Once the file's app declares an icon for the type, it comes first.
	give_app_icons_for(kFileApp, kDocType, 3);
	r = run_lookup(path);
	EXPECT_EQ(r.trace, std::string("File: report (") + kDocType + ")\n"
		"GOT ICON: from Node's Pref_app (" + kFileApp + ")**\n");
	EXPECT_EQ(r.large, make_icon(32, 3));
}

TEST(IconLookupTest, FileTypeIcon)
{
	test::TempDir dir;
	const std::string docType = unique_type("application/x-huemark-doc");
	const char* kDocType = docType.c_str();
	give_type_icons(kDocType, 4);
	std::string path = make_file(dir, "doc", kDocType);
	Lookup r = run_lookup(path);
	EXPECT_EQ(r.status, B_OK);
	EXPECT_EQ(r.trace, std::string("File: doc (") + kDocType + ")\n"
		"NO ICON: Node has no PrefApp.\n"
		"GOT ICON: from filetype\n");
	EXPECT_EQ(r.large, make_icon(32, 4));
	EXPECT_EQ(r.mini, make_icon(16, 4));
}

TEST(IconLookupTest, SupertypeAndSupertypeApp)
{
	test::TempDir dir;
	give_type_icons("text", 5);
	std::string path = make_file(dir, "notes", "text/x-huemark-notes");
	Lookup r = run_lookup(path);
	EXPECT_EQ(r.status, B_OK);
	EXPECT_EQ(r.trace, "File: notes (text/x-huemark-notes)\n"
		"NO ICON: Node has no PrefApp.\n"
		"NO ICON: Filetype (text/x-huemark-notes) has no icon.\n"
		"NO ICON: Filetype has no Pref_App.\n"
		"GOT ICON: Icon from Supertype (text).\n");
	EXPECT_EQ(r.large, make_icon(32, 5));

	// The supertype's app is asked for the full type, not the supertype.
	ASSERT_EQ(BMimeType("image").SetPreferredApp(kSuperApp), B_OK);
	give_app_icons_for(kSuperApp, "image", 6);
	give_app_icons_for(kSuperApp, "image/x-huemark-pic", 7);
	path = make_file(dir, "pic", "image/x-huemark-pic");
	r = run_lookup(path);
	EXPECT_EQ(r.trace, "File: pic (image/x-huemark-pic)\n"
		"NO ICON: Node has no PrefApp.\n"
		"NO ICON: Filetype (image/x-huemark-pic) has no icon.\n"
		"NO ICON: Filetype has no Pref_App.\n"
		"NO ICON: Supertype (image) does not specify an icon.\n"
		"GOT ICON: from Supertype's Pref_App (" + std::string(kSuperApp) + ").\n");
	EXPECT_EQ(r.large, make_icon(32, 7));
}

TEST(IconLookupTest, LargeWithoutMiniDoesNotCountAndOwnIconComesLast)
{
	test::TempDir dir;
	const std::string docType = unique_type("application/x-huemark-doc");
	const char* kDocType = docType.c_str();
	give_type_icons(kDocType, 8, false);
	std::string path = make_file(dir, "tinted", kDocType);
	enginetest::write_attr(path, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, make_icon(32, 9));
	enginetest::write_attr(path, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE, make_icon(16, 9));
	Lookup r = run_lookup(path);
	EXPECT_EQ(r.status, B_OK);
	EXPECT_EQ(r.trace, std::string("File: tinted (") + kDocType + ")\n"
		"NO ICON: Node has no PrefApp.\n"
		"NO ICON: Filetype (" + kDocType + ") has no icon.\n"
		"NO ICON: Filetype has no Pref_App.\n"
		"NO ICON: Supertype (application) does not specify an icon.\n"
		"NO ICON: Supertype (application) does not have a Pref_App.\n"
		"GOT ICON: GetTrackerIcon()\n");
	EXPECT_EQ(r.large, make_icon(32, 9));
	EXPECT_EQ(r.mini, make_icon(16, 9));
}

TEST(IconLookupTest, TypeWithoutSlashHasAnEmptySupertype)
{
	test::TempDir dir;
	std::string path = make_file(dir, "odd", "huemarkodd");
	Lookup r = run_lookup(path);
	// The platform's generic icon answers in the end.
	EXPECT_EQ(r.status, B_OK);
	EXPECT_NE(r.trace.find("NO ICON: Supertype () does not specify an icon.\n"
		"NO ICON: Supertype () does not have a Pref_App.\n"
		"GOT ICON: GetTrackerIcon()\n"), std::string::npos) << r.trace;
}

TEST(IconLookupTest, VanishedFileFailsWithBothExplanations)
{
	test::TempDir dir;
	std::string path = make_file(dir, "gone", nullptr);
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
	ASSERT_EQ(unlink(path.c_str()), 0);
	status_t status = B_OK;
	std::string trace = enginetest::capture_stdout(
		[&] { status = MyGetTrackerIcon(&ref, nullptr, nullptr); });
	EXPECT_EQ(status, B_ERROR);
	const std::string head = "File: gone ()\n"
		"NO ICON: Node has no PrefApp.\n"
		"NO ICON: Filetype () has no icon.\n"
		"NO ICON: Filetype has no Pref_App.\n"
		"NO ICON: Supertype () does not specify an icon.\n"
		"NO ICON: Supertype () does not have a Pref_App.\n"
		"NO ICON: GetTrackerIcon()\n"
		"Large: Explanation: ";
	ASSERT_EQ(trace.substr(0, head.size()), head) << trace;
	// No mini icon was ever asked for, so the mini status is still B_OK.
	std::string tail = std::string("\nMini: Explanation: ") + status_text(B_OK) + "\n";
	ASSERT_GE(trace.size(), tail.size());
	EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail) << trace;
	std::string largeText = trace.substr(head.size(), trace.size() - head.size() - tail.size());
	EXPECT_NE(largeText, status_text(B_OK));
}

TEST(IconLookupTest, NullBitmapsStillReportWhetherBothIconsWereFound)
{
	test::TempDir dir;
	const std::string docType = unique_type("application/x-huemark-doc");
	const char* kDocType = docType.c_str();
	give_type_icons(kDocType, 10);
	std::string path = make_file(dir, "doc", kDocType);
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	status_t status = B_ERROR;
	enginetest::capture_stdout([&] { status = MyGetTrackerIcon(&ref, &large, nullptr); });
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(bits(large), make_icon(32, 10));
	enginetest::capture_stdout([&] { status = MyGetTrackerIcon(&ref, nullptr, nullptr); });
	EXPECT_EQ(status, B_OK);
}


// A run remembers the chain's answers per type and preferred application;
// every file must still get exactly what a lookup of its own gives: the
// same status, trace and bitmaps, whether its kind, its own icons or its
// preferred application differ from an earlier file's of the same type.
TEST(IconLookupTest, ARunGivesEachFileWhatItsOwnLookupGives)
{
	test::TempDir dir;
	const std::string plain = unique_type("application/x-huemark-plain");
	const std::string iconic = unique_type("application/x-huemark-iconic");
	const std::string halfIcon = unique_type("application/x-huemark-half");
	give_type_icons(iconic.c_str(), 4);
	give_type_icons(halfIcon.c_str(), 5, false);
	give_app_icons_for(kFileApp, plain.c_str(), 6);

	std::vector<std::string> paths;
	paths.push_back(make_file(dir, "first", plain.c_str()));
	paths.push_back(make_file(dir, "second", plain.c_str()));
	std::string tool = make_file(dir, "tool", plain.c_str());
	ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
	paths.push_back(tool);
	std::string own = make_file(dir, "own", plain.c_str());
	enginetest::write_attr(own, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, make_icon(32, 7));
	enginetest::write_attr(own, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE, make_icon(16, 7));
	paths.push_back(own);
	std::string ownMini = make_file(dir, "own-mini", plain.c_str());
	enginetest::write_attr(ownMini, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE, make_icon(16, 8));
	paths.push_back(ownMini);
	std::string damaged = make_file(dir, "damaged", plain.c_str());
	enginetest::write_attr(damaged, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, Bytes(10, 1));
	paths.push_back(damaged);
	std::string withApp = make_file(dir, "with-app", plain.c_str());
	set_file_app(withApp, kFileApp);
	paths.push_back(withApp);
	paths.push_back(make_file(dir, "iconic", iconic.c_str()));
	paths.push_back(make_file(dir, "half", halfIcon.c_str()));
	paths.push_back(make_file(dir, "untyped", nullptr));
	// Typed by its name alone, with no attribute at all.
	paths.push_back(make_file(dir, "notes.txt", nullptr));
	std::string folder = dir.file("folder");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	paths.push_back(folder);

	std::vector<Lookup> alone;
	for (const std::string& path : paths)
		alone.push_back(run_lookup(path));
	// Twice through in one run: the second pass reads the type database
	// from what the first remembered.
	IconLookupRun run;
	for (int pass = 0; pass < 2; pass++) {
		for (size_t i = 0; i < paths.size(); i++) {
			SCOPED_TRACE(paths[i] + " pass " + std::to_string(pass));
			Lookup inRun = run_lookup(paths[i]);
			EXPECT_EQ(inRun.status, alone[i].status);
			EXPECT_EQ(inRun.trace, alone[i].trace);
			EXPECT_EQ(inRun.large, alone[i].large);
			EXPECT_EQ(inRun.mini, alone[i].mini);
		}
	}
	// The cases differ among themselves, so the comparison above can fail.
	EXPECT_NE(alone[0].large, alone[2].large);  // document and executable
	EXPECT_EQ(alone[3].large, make_icon(32, 7));
	EXPECT_EQ(alone[4].mini, make_icon(16, 8));
	EXPECT_EQ(alone[5].large, alone[0].large);  // a damaged icon is passed over
	EXPECT_EQ(alone[6].large, make_icon(32, 6));
	EXPECT_EQ(alone[7].large, make_icon(32, 4));
}

// What a run remembers of a type is forgotten as soon as this process
// changes the type database: the next file of that type gets the new icon
// and the trace that goes with it.
TEST(IconLookupTest, ARunForgetsWhenTheTypeDatabaseChanges)
{
	test::TempDir dir;
	const std::string docType = unique_type("application/x-huemark-doc");
	std::string first = make_file(dir, "first", docType.c_str());
	std::string second = make_file(dir, "second", docType.c_str());

	IconLookupRun run;
	Lookup before = run_lookup(first);
	EXPECT_EQ(before.trace.find("GOT ICON: from filetype\n"), std::string::npos) << before.trace;
	give_type_icons(docType.c_str(), 11);
	Lookup after = run_lookup(second);
	EXPECT_EQ(after.status, B_OK);
	EXPECT_NE(after.trace.find("GOT ICON: from filetype\n"), std::string::npos) << after.trace;
	EXPECT_EQ(after.large, make_icon(32, 11));
	EXPECT_EQ(after.mini, make_icon(16, 11));
	// And the first file, asked again, agrees.
	EXPECT_EQ(run_lookup(first).large, make_icon(32, 11));
}

}  // namespace
