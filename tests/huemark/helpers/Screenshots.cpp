// Makes the documentation's pictures on the offscreen display: the label
// picker open over a list of files, and the settings window. Usage:
//   huemark_screenshots <output directory>
// It runs with its own HOME and XDG directories and touches no real files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <AppDefs.h>
#include <DisplayTesting.h>
#include <Entry.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "Huemark.h"
#include "setWin.h"

namespace pt = platform::testing;

namespace {

const char* kFiles[] = {"holiday-plan.odt", "invoice-2026-11.pdf", "notes.txt", "photo-0042.jpg",
	"report-draft.md", "budget.ods"};

// Paints the windows that show, bottom-most first, into one picture of the
// screen rectangle `area`.
bool composite(BRect area, const char* path)
{
	int32 width = area.IntegerWidth() + 1, height = area.IntegerHeight() + 1;
	std::vector<uint32> picture((size_t)width * height, 0x506070);
	std::vector<pt::WindowInfo> windows = pt::list_windows();
	for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
		if (!it->visible)
			continue;
		platform::DisplayWindow* window = pt::find_window(it->title.c_str(), 1000000);
		std::vector<uint32> pixels;
		int32 w, h;
		if (window == nullptr || !pt::copy_pixels(window, &pixels, &w, &h))
			continue;
		for (int32 y = 0; y < h; y++)
			for (int32 x = 0; x < w; x++) {
				int32 sx = (int32)it->frame.left + x - (int32)area.left;
				int32 sy = (int32)it->frame.top + y - (int32)area.top;
				if (sx >= 0 && sy >= 0 && sx < width && sy < height)
					picture[(size_t)sy * width + sx] = pixels[(size_t)y * w + x];
			}
	}
	return pt::save_png(picture, width, height, path) == B_OK;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
		return 2;
	}
	std::string out = argv[1];
	char sandbox[] = "/tmp/huemark-screenshots-XXXXXX";
	if (mkdtemp(sandbox) == nullptr)
		return 1;
	std::string root = sandbox;
	for (const char* sub : {"/home", "/config", "/data", "/files"})
		mkdir((root + sub).c_str(), 0700);
	setenv("HOME", (root + "/home").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
	pt::use_offscreen_display();

	Huemark* app = new Huemark();

	// A plain list of files standing in for the file manager's window.
	BWindow* files = new BWindow(BRect(100, 80, 420, 300), "Files", B_TITLED_WINDOW, 0);
	BView* list = new BView(files->Bounds(), "list", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	list->SetViewColor(255, 255, 255);
	files->AddChild(list);
	BMessage refs(B_REFS_RECEIVED);
	for (size_t i = 0; i < sizeof(kFiles) / sizeof(kFiles[0]); i++) {
		std::string path = root + "/files/" + kFiles[i];
		FILE* f = fopen(path.c_str(), "w");
		if (f != nullptr)
			fclose(f);
		BStringView* row = new BStringView(BRect(12, 10 + 24 * i, 300, 30 + 24 * i), NULL, kFiles[i]);
		row->SetViewColor(i == 1 || i == 2 ? make_color(200, 220, 255) : make_color(255, 255, 255));
		list->AddChild(row);
		if (i == 1 || i == 2) {
			entry_ref ref;
			if (get_ref_for_path(path.c_str(), &ref) == B_OK)
				refs.AddRef("refs", &ref);
		}
	}
	files->Show();
	pt::find_window("Files");
	pt::set_pointer(BPoint(230, 150));

	bool pickerSaved = false;
	std::thread driver([&] {
		for (int attempt = 0; attempt < 500; attempt++) {
			for (const pt::WindowInfo& info : pt::list_windows()) {
				if (info.visible && info.type == B_POPUP_MENU_WINDOW) {
					platform::DisplayWindow* menu = pt::find_window(info.title.c_str());
					// Hover "Hot" so the picture shows a highlighted item.
					pt::mouse_move(BPoint(info.frame.left + 50, info.frame.top + 62));
					pt::wait_for_new_frame(menu, 500000);
					pickerSaved = composite(BRect(80, 60, 440, 360), (out + "/picker.png").c_str());
					pt::press_key("Escape");
					return;
				}
			}
			snooze(10000);
		}
		pt::press_key("Escape");
	});
	app->ProcessRefs(&refs);
	driver.join();

	files->Lock();
	files->Quit();

	setWin* settings = new setWin();
	settings->Show();
	platform::DisplayWindow* shown = pt::find_window("Labels");
	bool settingsSaved = shown != nullptr
		&& pt::save_png(shown, (out + "/settings-window.png").c_str()) == B_OK;
	settings->Lock();
	// Closed without saving: the picture is all that is wanted.
	settings->Hide();

	system(("rm -rf '" + root + "'").c_str());
	printf("picker: %s, settings window: %s\n", pickerSaved ? "saved" : "FAILED",
		settingsSaved ? "saved" : "FAILED");
	_exit(pickerSaved && settingsSaved ? 0 : 1);
}
