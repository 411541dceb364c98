// The settings window: construction, loading, saving and its messages.
#include "setWin.h"

#include <cstdio>
#include <cstring>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

#include "ColorBox.h"
#include "LabelPalette.h"
#include "Settings.h"

namespace {

enum : uint32 {
	kMsgTint = 'tint',
	kMsgModify = 'modi',
	kMsgAbout = 'abou',
	kMsgTracker = 'trak',
	kMsgIndex = 'indx',
	kMsgQuit = 'quit',
};

struct status_name {
	status_t status;
	const char* text;
};

const status_name kStatusNames[] = {
	{B_OK, "B_OK \n"},
	{B_ERROR, "B_ERROR \n"},
	{B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND \n"},
	{B_FILE_ERROR, "B_FILE_ERROR \n"},
	{B_NOT_ALLOWED, "B_NOT_ALLOWED \n"},
	{B_DEVICE_FULL, "B_DEVICE_FULL \n"},
	{B_NO_MEMORY, "B_NO_MEMORY \n"},
	{B_BAD_VALUE, "B_BAD_VALUE \n"},
	{B_BUSY, "B_BUSY \n"},
	{B_NO_INIT, "B_NO_INIT \n"},
	{B_PERMISSION_DENIED, "B_PERMISSION_DENIED \n"},
	{B_FILE_EXISTS, "B_FILE_EXISTS \n"},
};

}  // namespace

setWin::setWin()
	:
	BWindow(BRect(200, 100, 395, 375), "Labels", B_TITLED_WINDOW,
		B_NOT_ZOOMABLE | B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
	fDoModify(true),
	fDoTint(true),
	fModifyBox(NULL),
	fTintBox(NULL)
{
	BView* main = new BView(BRect(0, 0, 200, 300), "main", B_FOLLOW_ALL_SIDES,
		B_NAVIGABLE);
	main->SetViewColor(216, 216, 216, 0);

	for (int32 i = 0; i < 7; i++) {
		float top = 5 + 25 * i;
		fSwatch[i] = new ColorBox(BRect(5, top, 25, top + 20), label_slot_color(i + 1));
		main->AddChild(fSwatch[i]);
	}
	for (int32 i = 0; i < 7; i++) {
		float top = 5 + 25 * i;
		fName[i] = new BTextControl(BRect(26, top, 190, top + 20), NULL, NULL,
			label_slot_default_name(i + 1), NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP,
			B_WILL_DRAW | B_NAVIGABLE);
		main->AddChild(fName[i]);
	}

	fTintBox = new BCheckBox(BRect(5, 180, 110, 200), "Tint", "Tint Icons",
		new BMessage(kMsgTint), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE);
	main->AddChild(fTintBox);
	fModifyBox = new BCheckBox(BRect(5, 200, 110, 220), "Modify", "Set Modified",
		new BMessage(kMsgModify), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE);
	main->AddChild(fModifyBox);

	main->AddChild(new BButton(BRect(125, 185, 180, 205), "About", "About",
		new BMessage(kMsgAbout), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE));
	main->AddChild(new BButton(BRect(5, 220, 190, 240), "Tracker",
		"Show Labels in Tracker\xE2\x80\xA6", new BMessage(kMsgTracker),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
	main->AddChild(new BButton(BRect(5, 246, 190, 266), "Index",
		"Turn on label indexing\xE2\x80\xA6", new BMessage(kMsgIndex),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));

	AddChild(main);

	BMessage settings;
	// B_OK also when there is no settings folder at all, which passes
	// silently; only a file that can't be opened is worth a line.
	status_t openStatus = load_settings_file(&settings);
	if (openStatus != B_OK)
		error_check("file.SetTo() ", openStatus);

	BPoint where;
	if (settings.FindPoint("winloc", &where) == B_OK)
		MoveTo(where);
	bool flag;
	if (settings.FindBool("DoModify", &flag) == B_OK)
		fDoModify = flag;
	if (settings.FindBool("DoTint", &flag) == B_OK)
		fDoTint = flag;
	fTintBox->SetValue(fDoTint ? 1 : 0);
	fModifyBox->SetValue(fDoModify ? 1 : 0);

	for (int32 i = 0; i < 7; i++) {
		// The field may be of any type; it is looked up under the type it
		// has. An item shorter than a colour is left alone rather than read
		// past its end.
		const char* key = label_slot_box_key(i + 1);
		type_code type;
		const void* data;
		ssize_t size;
		if (settings.GetInfo(key, &type) == B_OK
			&& settings.FindData(key, type, 0, &data, &size) == B_OK
			&& size >= (ssize_t)sizeof(rgb_color)) {
			rgb_color color;
			memcpy(&color, data, sizeof(color));
			fSwatch[i]->SetColor(color);
		}
	}
	for (int32 i = 0; i < 7; i++) {
		const char* key = label_slot_key(i + 1);
		const char* name;
		if (settings.HasString(key) && settings.FindString(key, &name) == B_OK)
			fName[i]->SetText(name);
	}
}

setWin::~setWin()
{
}

void
setWin::error_check(const char* prefix, long status)
{
	printf("%s", prefix);
	for (const status_name& entry : kStatusNames) {
		if (entry.status == status) {
			printf("%s", entry.text);
			return;
		}
	}
}

void
setWin::Save()
{
	BMessage settings((uint32)0);
	settings.AddPoint("winloc", Frame().LeftTop());
	settings.AddBool("DoTint", fDoTint);
	settings.AddBool("DoModify", fDoModify);
	for (int32 i = 0; i < 7; i++) {
		rgb_color color = fSwatch[i]->GetColor();
		settings.AddData(label_slot_box_key(i + 1), B_ANY_TYPE, &color, sizeof(color), true, 1);
	}
	for (int32 i = 0; i < 7; i++)
		settings.AddString(label_slot_key(i + 1), fName[i]->Text());

	// Written to a temporary file that replaces the old one only once it is
	// complete, so a crash or a full disk never leaves the names half gone.
	// Saving reports nothing, as before.
	save_settings_file(settings);
}

void
setWin::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgTint:
			fDoTint = !fDoTint;
			Save();
			break;
		case kMsgModify:
			fDoModify = !fDoModify;
			Save();
			break;
		case kMsgAbout:
			about();
			break;
		case kMsgIndex:
			CreateIndex();
			break;
		case kMsgTracker:
			ShowInTracker();
			break;
		case kMsgQuit:
			Quit();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

void
setWin::Quit()
{
	Save();
	be_app->PostMessage(B_QUIT_REQUESTED);
	BWindow::Quit();
}
