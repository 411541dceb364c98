// Opens the pop-up menu "templates" at the pointer on the X display and
// reports, one line each:
//   "pointer X Y"            where the pointer was read, screen coordinates
//   "menu L T R B"           the menu window's frame once it has a frame
//   "item I L T R B"         item I's frame, screen coordinates
//   "chosen LABEL"           what Go returned ("(none)" for NULL)
// "screen" reads the pointer through BScreen; "view" shows a small window
// and reads it through BView::GetMouse, converted to the screen, as a
// program does that opens a menu where its view was clicked.
#include <cstdio>
#include <cstring>
#include <thread>

#include <DisplayTesting.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

namespace {

const char* const kLabels[] = {"no label", "Essential", "Hot", "settings\xe2\x80\xa6"};

bool pointer_from_view(BPoint* where)
{
	BWindow* window = new BWindow(BRect(40, 40, 239, 139), "Anchor", B_TITLED_WINDOW,
		B_NOT_RESIZABLE);
	BView* view = new BView(window->Bounds(), "anchor", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(view);
	window->Show();
	if (platform::testing::find_window("Anchor", 5000000) == NULL)
		return false;
	if (!window->Lock())
		return false;
	uint32 buttons = 0;
	view->GetMouse(where, &buttons, false);
	*where = view->ConvertToScreen(*where);
	window->Unlock();
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	bool fromView = argc > 1 && strcmp(argv[1], "view") == 0;
	BPopUpMenu* menu = new BPopUpMenu("templates", false, false);
	for (const char* label : kLabels)
		menu->AddItem(new BMenuItem(label, NULL));

	BPoint where;
	if (fromView ? !pointer_from_view(&where) : BScreen().GetPointer(&where) != B_OK)
		return 2;
	printf("pointer %g %g\n", where.x, where.y);
	fflush(stdout);

	// Go blocks this thread; the layout is final before the window shows,
	// so the frames read here are the ones drawn.
	std::thread reporter([menu] {
		BRect f;
		bool shown = platform::testing::find_window("templates", 10000000) != NULL;
		for (const platform::testing::WindowInfo& info : platform::testing::list_windows())
			if (shown && info.title == "templates")
				f = info.frame;
		if (!shown || !f.IsValid()) {
			printf("menu never shown\n");
			fflush(stdout);
			return;
		}
		printf("menu %g %g %g %g\n", f.left, f.top, f.right, f.bottom);
		for (int32 i = 0; i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			BRect r = item->Frame().OffsetByCopy(f.left, f.top);
			printf("item %d %g %g %g %g\n", (int)i, r.left, r.top, r.right, r.bottom);
		}
		fflush(stdout);
	});
	BMenuItem* chosen = menu->Go(where, false, true);
	reporter.join();
	printf("chosen %s\n", chosen != NULL ? chosen->Label() : "(none)");
	fflush(stdout);
	delete menu;
	return 0;
}
