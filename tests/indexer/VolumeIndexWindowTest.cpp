// The indexer window in this process on the offscreen display, with tmpfs
// volumes of its own: rows follow mounts and unmounts, counts follow labels
// written by another process, the check box creates and removes the label
// index, and reindexing runs with the barber pole in the button's place.
//
// The machine's own volumes are listed too; the tests find their rows by
// device and count the others in, never assuming only theirs exist.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Button.h>
#include <CheckBox.h>
#include <Directory.h>
#include <Display.h>
#include <DisplayTesting.h>
#include <File.h>
#include <FsInfo.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <StringView.h>
#include <TypeConstants.h>

#include "BarberPole.h"
#include "IndexerTestSupport.h"
#include "VolumeIndexLooper.h"
#include "VolumeIndexWindow.h"
#include "VolumeRow.h"
#include "VolumeSettings.h"

using namespace platform::testing;

namespace {

std::string volume_name(int32 device)
{
	fs_info info;
	if (fs_stat_dev(device, &info) != B_OK)
		return "";
	return info.volume_name;
}

std::string raw_label(const std::string& path)
{
	char buffer[4096];
	ssize_t n = getxattr(path.c_str(), "user.META:label", buffer, sizeof(buffer));
	return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
}

void write_label(const std::string& path, const std::string& value)
{
	ASSERT_TRUE(test::write_file(path, "data"));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, value.c_str(), value.size() + 1),
		static_cast<ssize_t>(value.size() + 1));
}

bool has_label_index(int32 device)
{
	index_info info;
	return fs_stat_index(device, "META:label", &info) == B_OK;
}

// Runs the label helper as another process; its exit status.
int run_label_helper(const std::string& path, const char* label)
{
	std::string helper = test::binary_path("tests/indexer/indexer_label_helper");
	pid_t child = fork();
	if (child == 0) {
		execl(helper.c_str(), helper.c_str(), path.c_str(), label, (char*)NULL);
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VolumeIndexWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "needs root to mount tmpfs volumes of its own";
		use_offscreen_display();
	}
	void TearDown() override
	{
		if (window != NULL) {
			window->Lock();
			window->Quit();
			wait_window_closed("Volumes");
		}
	}
	test::TestVolume* Mount(const std::string& name, const char* type = "tmpfs")
	{
		volumes.push_back(std::make_unique<test::TestVolume>(dir.path(), name, type));
		EXPECT_TRUE(volumes.back()->mounted()) << name;
		return volumes.back().get();
	}
	void Open()
	{
		window = new VolumeIndexWindow();
		window->Show();
		ASSERT_NE(find_window("Volumes"), nullptr);
	}
	// Runs `check` with the window locked, until it holds or time is up.
	bool WaitLocked(const std::function<bool()>& check, bigtime_t timeout = 30000000)
	{
		return test::wait_until([&] {
			if (!window->Lock())
				return false;
			bool done = check();
			window->Unlock();
			return done;
		}, timeout);
	}
	std::string CountText(int32 device)
	{
		const VolumeRow* row = window->RowFor(device);
		return row == NULL ? "<no row>" : row->countView->Text();
	}
	BPoint ScreenCenter(BView* view)
	{
		BRect bounds = view->Bounds();
		return view->ConvertToScreen(BPoint((bounds.left + bounds.right) / 2,
			(bounds.top + bounds.bottom) / 2));
	}
	// Clicks a view of the window at its middle.
	void Click(BView* view)
	{
		ASSERT_TRUE(window->Lock());
		BPoint where = ScreenCenter(view);
		window->Unlock();
		ASSERT_EQ(click(where), B_OK);
	}
	int32 IndexOf(int32 device)
	{
		for (int32 i = 0; i < window->CountRows(); i++) {
			if (window->RowAt(i)->Device() == device)
				return i;
		}
		return -1;
	}

	test::Watchdog watchdog{90, "VolumeIndexWindowTest"};
	test::TempDir dir;
	std::vector<std::unique_ptr<test::TestVolume>> volumes;
	VolumeIndexWindow* window = NULL;
};

}  // namespace

TEST_F(VolumeIndexWindowTest, RowsFollowMountsAndUnmountsAndTheWindowFitsThem)
{
	test::TestVolume* first = Mount("first");
	test::TestVolume* noAttributes = Mount("plain", "ramfs");
	test::TestVolume* middle = Mount("middle");
	test::TestVolume* last = Mount("last");
	test::StdoutCapture out;
	Open();

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->RowFor(noAttributes->device()), nullptr);
	int32 a = IndexOf(first->device());
	int32 b = IndexOf(middle->device());
	int32 c = IndexOf(last->device());
	ASSERT_GE(a, 0);
	// Rows come in device order: ours were mounted last, one after another.
	EXPECT_EQ(b, a + 1);
	EXPECT_EQ(c, a + 2);
	int32 count = window->CountRows();
	for (int32 i = 0; i < count; i++) {
		const VolumeRow* row = window->RowAt(i);
		EXPECT_EQ(row->checkBox->Frame().top, 25 * i);
		EXPECT_EQ(row->countView->Frame().top, 25 * i - 9);
		EXPECT_EQ(row->reindexButton->Frame().top, 25 * i);
		// The name, with the mount point after it when another row shares it.
		EXPECT_EQ(std::string(row->checkBox->Label()).rfind(volume_name(row->Device()), 0), 0u);
	}
	EXPECT_EQ(window->ListHeight(), 25 * count);
	EXPECT_EQ(window->LastRowTop(), 25 * (count - 1));
	EXPECT_EQ(window->Frame().Height(), 25 * count + 60);
	// With only our three (count - 3 == 0) this is the window 135 high.
	EXPECT_EQ(window->Frame().Height() - 25 * (count - 3), 135);

	// Zooming a shrunken window makes it exactly as tall as the list.
	window->ResizeTo(360, 80);
	window->Zoom(BPoint(0, 0), 360, 5000);
	EXPECT_EQ(window->Frame().Height(), 25 * count + 60);
	const VolumeRow* third = window->RowAt(c);
	BRect thirdFrames[] = {third->checkBox->Frame(), third->countView->Frame(),
		third->showButton->Frame(), third->reindexButton->Frame()};
	window->Unlock();

	std::string middleName = volume_name(middle->device());
	size_t before = out.Text().size();
	ASSERT_TRUE(middle->Unmount());
	ASSERT_TRUE(WaitLocked([&] { return window->RowFor(middle->device()) == NULL; }));

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->CountRows(), count - 1);
	third = window->RowFor(last->device());
	ASSERT_NE(third, nullptr);
	BRect now[] = {third->checkBox->Frame(), third->countView->Frame(),
		third->showButton->Frame(), third->reindexButton->Frame()};
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(now[i].top, thirdFrames[i].top - 25) << i;
		EXPECT_EQ(now[i].left, thirdFrames[i].left) << i;
	}
	EXPECT_EQ(window->Frame().Height(), 25 * (count - 1) + 60);
	window->Unlock();
	std::string trace = out.Text().substr(before);
	size_t in = trace.find("VolumeUnmounted -- IN\n");
	size_t removing = test::find_after(trace, "Removing volume: " + middleName + "\n", in);
	EXPECT_NE(test::find_after(trace, "VolumeUnmounted -- OUT\n", removing), std::string::npos)
		<< trace;

	// A volume mounted while the window is open gets a row at the bottom.
	test::TestVolume* later = Mount("later");
	ASSERT_TRUE(WaitLocked([&] { return window->RowFor(later->device()) != NULL; }));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->RowFor(later->device())->checkBox->Frame().top,
		25 * (window->CountRows() - 1));
	EXPECT_EQ(window->Frame().Height(), 25 * window->CountRows() + 60);
	window->Unlock();
}

TEST_F(VolumeIndexWindowTest, CountFollowsLabelsWrittenByAnotherProcess)
{
	test::TestVolume* volume = Mount("counted");
	ASSERT_EQ(fs_create_index(volume->device(), "META:label", B_STRING_TYPE, 0), B_OK);
	ASSERT_TRUE(test::write_file(volume->file("one"), "1"));
	ASSERT_TRUE(test::write_file(volume->file("two"), "2"));
	test::StdoutCapture out;
	Open();
	ASSERT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "0 labeled files"; }));

	ASSERT_EQ(run_label_helper(volume->file("one"), "Hot"), 0);
	EXPECT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "1 labeled files"; }));
	ASSERT_EQ(run_label_helper(volume->file("two"), "Essential"), 0);
	EXPECT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "2 labeled files"; }));
	ASSERT_EQ(run_label_helper(volume->file("one"), "-"), 0);
	EXPECT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "1 labeled files"; }));
	std::string device = std::to_string(volume->device());
	std::string trace = out.Text();
	EXPECT_NE(trace.find("[+] " + device + "\n"), std::string::npos);
	EXPECT_NE(trace.find("[-] " + device + "\n"), std::string::npos);
}

TEST_F(VolumeIndexWindowTest, TickingCreatesTheIndexAndUntickingAsksFirst)
{
	test::TestVolume* volume = Mount("ticked");
	Open();
	BCheckBox* box = NULL;
	ASSERT_TRUE(window->Lock());
	box = window->RowFor(volume->device())->checkBox;
	EXPECT_EQ(box->Value(), 0);
	window->Unlock();

	{
		test::StdoutCapture out;
		Click(box);
		ASSERT_TRUE(test::wait_until([&] { return has_label_index(volume->device()); }));
		ASSERT_TRUE(WaitLocked([&] { return out.Text().size() > 0; }));
		EXPECT_EQ(out.Text(), "UpdateIndices()\n");
	}
	// A label written now enters the index and the count.
	ASSERT_TRUE(test::write_file(volume->file("f"), "x"));
	ASSERT_EQ(run_label_helper(volume->file("f"), "Hot"), 0);
	ASSERT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "1 labeled files"; }));

	// "Keep it" (the default button) ticks the box again.
	Click(box);
	ASSERT_NE(find_window("RemoveIndex"), nullptr);
	ASSERT_EQ(press_key("Enter"), B_OK);
	ASSERT_TRUE(wait_window_closed("RemoveIndex"));
	EXPECT_TRUE(WaitLocked([&] { return box->Value() == 1; }));
	EXPECT_TRUE(has_label_index(volume->device()));
	EXPECT_TRUE(WaitLocked([&] { return CountText(volume->device()) == "1 labeled files"; }));

	// "Remove it" (the first button) removes the index and zeroes the count.
	Click(box);
	ASSERT_NE(find_window("RemoveIndex"), nullptr);
	ASSERT_EQ(press_key("Escape"), B_OK);
	ASSERT_TRUE(wait_window_closed("RemoveIndex"));
	EXPECT_TRUE(test::wait_until([&] { return !has_label_index(volume->device()); }));
	EXPECT_TRUE(WaitLocked([&] {
		return box->Value() == 0 && CountText(volume->device()) == "0 labeled files";
	}));
}

TEST_F(VolumeIndexWindowTest, ReindexRunsWithThePoleAndReindexAllStartsTheIdleRows)
{
	test::TestVolume* busy = Mount("busy");
	test::TestVolume* other = Mount("other");
	// Labels written before any index exists: no query finds them yet.
	std::map<std::string, std::string> before;
	for (int i = 0; i < 30; i++) {
		std::string path = busy->file("b" + std::to_string(i));
		write_label(path, i % 2 ? "Hot" : "In Progress");
		before[path] = raw_label(path);
	}
	for (int i = 0; i < 10; i++) {
		std::string path = other->file("o" + std::to_string(i));
		write_label(path, "Essential");
		before[path] = raw_label(path);
	}
	Open();

	ASSERT_TRUE(window->Lock());
	const VolumeRow* busyRow = window->RowFor(busy->device());
	const VolumeRow* otherRow = window->RowFor(other->device());
	ASSERT_NE(busyRow, nullptr);
	ASSERT_NE(otherRow, nullptr);
	EXPECT_EQ(std::string(busyRow->countView->Text()), "0 labeled files");
	// "Reindex All" must not walk the machine's own volumes from a test:
	// their rows are marked busy, which it leaves alone.
	for (int32 i = 0; i < window->CountRows(); i++) {
		const VolumeRow* row = window->RowAt(i);
		if (row != busyRow && row != otherRow)
			row->barberPole->Start();
	}
	BButton* reindexAll = dynamic_cast<BButton*>(window->FindView("reindex all"));
	ASSERT_NE(reindexAll, nullptr);
	BButton* busyButton = busyRow->reindexButton;
	window->Unlock();

	// Holding the looper's lock keeps its pass from starting, so the row
	// can be seen between Reindex and the pass.
	ASSERT_TRUE(busyRow->looper->Lock());
	Click(busyButton);
	EXPECT_TRUE(WaitLocked([&] { return busyRow->barberPole->Parent() == window->ListView(); }));
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(busyRow->barberPole->IsRunning());
	EXPECT_EQ(busyRow->reindexButton->Parent(), nullptr);
	EXPECT_EQ(busyRow->barberPole->Frame(), BRect(285, busyRow->checkBox->Frame().top + 5, 335,
		busyRow->checkBox->Frame().bottom - 5));
	EXPECT_EQ(busyRow->checkBox->Value(), 1);
	EXPECT_EQ(std::string(busyRow->countView->Text()), "0 labeled files");
	window->Unlock();
	EXPECT_TRUE(has_label_index(busy->device()));

	Click(reindexAll);
	EXPECT_TRUE(WaitLocked([&] {
		return otherRow->barberPole->IsRunning() || otherRow->reindexButton->Parent() != NULL;
	}));
	ASSERT_TRUE(window->Lock());
	// The busy row was left as it was: one pole, no button.
	EXPECT_EQ(busyRow->reindexButton->Parent(), nullptr);
	EXPECT_EQ(window->ListView()->CountChildren(), 4 * window->CountRows());
	window->Unlock();
	busyRow->looper->Unlock();

	EXPECT_TRUE(WaitLocked([&] {
		return busyRow->reindexButton->Parent() == window->ListView()
			&& otherRow->reindexButton->Parent() == window->ListView();
	}, 20000000));
	EXPECT_TRUE(WaitLocked([&] {
		return CountText(busy->device()) == "30 labeled files"
			&& CountText(other->device()) == "10 labeled files";
	}));
	ASSERT_TRUE(window->Lock());
	EXPECT_FALSE(busyRow->barberPole->IsRunning());
	EXPECT_EQ(busyRow->barberPole->Parent(), nullptr);
	EXPECT_EQ(otherRow->checkBox->Value(), 1);
	window->Unlock();
	for (auto& [path, value] : before)
		EXPECT_EQ(raw_label(path), value) << path;
}

TEST_F(VolumeIndexWindowTest, ClosingDuringAPassWaitsForItThenSavesTheSettings)
{
	test::TestVolume* volume = Mount("closing");
	std::map<std::string, std::string> before;
	for (int i = 0; i < 2000; i++) {
		std::string path = volume->file("c" + std::to_string(i));
		write_label(path, "Hot");
		before[path] = raw_label(path);
	}
	std::string name = volume_name(volume->device());
	BPath settingsPath;
	ASSERT_EQ(volume_settings_path(&settingsPath), B_OK);
	unlink(settingsPath.Path());
	test::StdoutCapture out;
	Open();
	ASSERT_TRUE(window->Lock());
	const VolumeRow* row = window->RowFor(volume->device());
	ASSERT_NE(row, nullptr);
	BMessage reindex('ridx');
	reindex.AddInt32("device", volume->device());
	window->PostMessage(&reindex);
	window->Unlock();
	ASSERT_TRUE(test::wait_until([&] {
		return out.Text().find("Looper::Start() -- IN\n") != std::string::npos;
	}));

	// What the close box does. The pass's progress reports may fill the
	// window's queue on a loaded machine; the request is posted once there
	// is room, as a second click would.
	status_t posted = B_WOULD_BLOCK;
	test::wait_until([&] { return (posted = window->PostMessage(B_QUIT_REQUESTED)) != B_WOULD_BLOCK; });
	ASSERT_EQ(posted, B_OK);
	ASSERT_TRUE(wait_window_closed("Volumes", 20000000));
	window = NULL;
	std::string trace = out.Text();
	size_t passOver = trace.find("Looper::Start() -- OUT\n");
	size_t removed = trace.find("Removing volume: " + name + "\n");
	ASSERT_NE(passOver, std::string::npos);
	ASSERT_NE(removed, std::string::npos);
	EXPECT_LT(passOver, removed);
	for (auto& [path, value] : before)
		ASSERT_EQ(raw_label(path), value) << path;

	BPath path;
	ASSERT_EQ(volume_settings_path(&path), B_OK);
	ASSERT_TRUE(test::wait_until([&] { return access(path.Path(), F_OK) == 0; }));
	BFile file(path.Path(), B_READ_ONLY);
	BMessage settings;
	ASSERT_EQ(settings.Unflatten(&file), B_OK);
	BPoint where;
	EXPECT_EQ(settings.FindPoint("winloc", &where), B_OK);
	EXPECT_EQ(where, BPoint(100, 100));
}

TEST_F(VolumeIndexWindowTest, TheCloseBoxFindsRoomWhileAPassReportsThousandsOfFiles)
{
	const int kFiles = 2000;
	test::TestVolume* volume = Mount("reports");
	for (int i = 0; i < kFiles; i++)
		write_label(volume->file("r" + std::to_string(i)), "Hot");
	test::StdoutCapture out;
	Open();
	ASSERT_TRUE(window->Lock());
	const VolumeRow* row = window->RowFor(volume->device());
	ASSERT_NE(row, nullptr);
	VolumeIndexLooper* looper = row->looper;
	BMessage reindex('ridx');
	reindex.AddInt32("device", volume->device());
	window->PostMessage(&reindex);
	window->Unlock();
	ASSERT_TRUE(test::wait_until([&] {
		return out.Text().find("Looper::Start() -- IN\n") != std::string::npos;
	}));

	// While the window is held busy, the pass reports every file it
	// rewrites; the queue must keep room for what the display sends.
	ASSERT_TRUE(window->Lock());
	ASSERT_TRUE(test::wait_until([&] {
		return !looper->IsRunning() || window->CountQueuedMessages() >= window->Capacity();
	}, 60000000));
	EXPECT_LT(window->CountQueuedMessages(), window->Capacity());
	// What the display does for a click on the close box.
	platform::DisplayWindow* shown = find_window("Volumes");
	ASSERT_NE(shown, nullptr);
	BMessage close(B_QUIT_REQUESTED);
	bool posted = shown->Post(&close);
	window->Unlock();
	EXPECT_TRUE(posted) << "the close box's request was dropped";
	if (!posted)
		return;
	ASSERT_TRUE(wait_window_closed("Volumes", 20000000));
	window = NULL;
	// Every file still gets its line.
	std::string trace = out.Text();
	std::string line = "[+] " + std::to_string(volume->device()) + "\n";
	int lines = 0;
	for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1))
		lines++;
	EXPECT_EQ(lines, kFiles);
}

TEST_F(VolumeIndexWindowTest, SettingsPlaceTheWindowAndAreReplacedWhole)
{
	BPath path;
	ASSERT_EQ(volume_settings_path(&path), B_OK);
	unlink(path.Path());
	test::StdoutCapture out;
	Open();
	// First start: no settings file yet.
	EXPECT_EQ(out.Text().rfind("file.SetTo() (", 0), 0u) << out.Text();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(100, 100));
	window->MoveTo(BPoint(240, 180));
	window->Save();
	window->Quit();
	window = NULL;
	ASSERT_TRUE(wait_window_closed("Volumes"));

	BPath folder;
	ASSERT_EQ(path.GetParent(&folder), B_OK);
	// Nothing but the settings file is left in the folder: the temporary
	// file was renamed into place.
	BDirectory tovarra(folder.Path());
	EXPECT_EQ(tovarra.CountEntries(), 1);

	Open();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(240, 180));
	window->Unlock();
}

// Two volumes whose names are the same read apart by the folders they are
// mounted in, within the check box; when one goes the other reads its name
// alone again. The rows' frames stay what they always are.
TEST_F(VolumeIndexWindowTest, RowsOfTheSameNameShowTheirMountPoints)
{
	ASSERT_EQ(mkdir((dir.path() + "/north").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((dir.path() + "/south").c_str(), 0755), 0);
	volumes.push_back(std::make_unique<test::TestVolume>(dir.path() + "/north", "twin"));
	test::TestVolume* north = volumes.back().get();
	volumes.push_back(std::make_unique<test::TestVolume>(dir.path() + "/south", "twin"));
	test::TestVolume* south = volumes.back().get();
	ASSERT_TRUE(north->mounted() && south->mounted());
	Open();

	std::string northTitle, southTitle;
	ASSERT_TRUE(WaitLocked([&] {
		const VolumeRow* a = window->RowFor(north->device());
		const VolumeRow* b = window->RowFor(south->device());
		if (a == NULL || b == NULL)
			return false;
		northTitle = a->checkBox->Label();
		southTitle = b->checkBox->Label();
		for (const VolumeRow* row : {a, b}) {
			EXPECT_EQ(row->checkBox->Frame().Width(), 100);
			EXPECT_LE(row->checkBox->StringWidth(row->checkBox->Label()), 80);
		}
		return true;
	}));
	EXPECT_EQ(northTitle, "twin (north)");
	EXPECT_EQ(southTitle, "twin (south)");

	ASSERT_TRUE(south->Unmount());
	EXPECT_TRUE(WaitLocked([&] {
		const VolumeRow* a = window->RowFor(north->device());
		return window->RowFor(south->device()) == NULL && a != NULL
			&& std::string(a->checkBox->Label()) == "twin";
	}, 30000000)) << "the remaining row keeps the mount point";
}

// A place too long for the check box loses characters from its left, never
// its end, and the title still fits.
TEST(VolumeRowTitle, LongPlacesAreShortenedFromTheLeft)
{
	struct Case {
		const char* place;
		const char* ending;
	} cases[] = {
		{"", "tmpfs"},
		{"run", "tmpfs (run)"},
		{"srv/exports/projects/archive", "ive)"},
	};
	for (const Case& c : cases) {
		std::string title = volume_row_title("tmpfs", c.place, *be_plain_font, 80);
		EXPECT_LE(be_plain_font->StringWidth(title.c_str()), 80) << title;
		ASSERT_GE(title.size(), strlen(c.ending)) << title;
		EXPECT_EQ(title.substr(title.size() - strlen(c.ending)), c.ending) << title;
		if (strlen(c.place) > 20) {
			EXPECT_EQ(title.rfind("tmpfs (\xe2\x80\xa6", 0), 0u) << title;
		}
	}
}
