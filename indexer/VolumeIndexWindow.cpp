// The indexer window: construction and layout, its settings, resizing and
// zooming, help, closing, and the dispatch of every message of the program.
// Rows are made and removed in VolumeIndexWindowRows.cpp, the label index
// and reindexing live in VolumeIndexWindowIndex.cpp.
#include "VolumeIndexWindow.h"

#include <stdio.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <Path.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <VolumeRoster.h>
#include <FsInfo.h>

#include "VolumeIndexLooper.h"
#include "VolumeRow.h"
#include "VolumeSettings.h"

namespace {

const char* kClosingField = "indexer:window-closed";
const rgb_color kPanelGrey = {216, 216, 216, 0};
// Content height of the window besides the list: caption strip above,
// button bar below.
const int32 kChromeHeight = 60;
const float kWidth = 360;
const float kListWidth = 345;

const char* kHelpText =
	"BeOS can keep an index of your labeled files, to let you and your programs find them "
	"instantly.\n\nIf a volume has an index for 'labeled files', each time you label a file, "
	"it's added to the index, and when you remove the label from a file, the file is removed "
	"from the index.\n\nAn index is kept per volume, and it's up to you to decide which "
	"volumes you want to be indexed. In general, if you're using a volume to store labeled "
	"files, you'd want that volume to be indexed. Huemark's volume-preferences lets you add "
	"label-indices to your volumes by simply ticking their checkboxes.\n\nYou can choose to "
	"remove the index from a volume, but keep in mind that you'll loose the ability to "
	"fast-find the labeled files of that volume. You will need to reindex the volume, which "
	"takes a few minutes for a large harddisk, to regain that functionality. Without the "
	"index, you can still find all files of a certain label, for example, but the find query "
	"will have to search through the entire disk.\n\nThe index of a volume only contains "
	"files that were labeled after the creation of the index. Hint: reindex.\n\n";

}  // namespace

VolumeIndexWindow::VolumeIndexWindow()
	: BWindow(BRect(100, 100, 460, 580), "Volumes", B_TITLED_WINDOW, B_NOT_H_RESIZABLE,
		  B_CURRENT_WORKSPACE),
	  captionView(NULL),
	  listView(NULL),
	  buttonBar(NULL),
	  scrollView(NULL),
	  scrollBar(NULL),
	  helpButton(NULL),
	  reindexAllButton(NULL),
	  volumeRoster(NULL),
	  lastRowTop(-VolumeRow::kHeight),
	  listHeight(0),
	  closing(false)
{
	SetPulseRate(50000);

	BMessage settings;
	BPath path;
	if (volume_settings_path(&path) == B_OK) {
		BFile file;
		status_t status = file.SetTo(path.Path(), B_READ_ONLY);
		if (status != B_OK)
			error_check("file.SetTo() ", status);
		else if (settings.Unflatten(&file) != B_OK)
			settings.MakeEmpty();
	}
	BPoint where;
	if (settings.FindPoint("winloc", &where) == B_OK)
		MoveTo(where);

	captionView = new BView(BRect(0, 0, 360, 19), "labels", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
	BStringView* caption = new BStringView(BRect(10, -4, 300, 16), "Volume",
		"Tick the volumes you want to be searchable.", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	listView = new BView(BRect(0, 20, 345, 440), "genres", B_FOLLOW_LEFT, B_NAVIGABLE);
	buttonBar = new BView(BRect(0, 441, 360, 480), "buttons", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM,
		B_NAVIGABLE);
	helpButton = new BButton(BRect(5, 10, 65, 30), "help", "Help", new BMessage('help'),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	reindexAllButton = new BButton(BRect(275, 10, 345, 30), "reindex all", "Reindex All",
		new BMessage('ridx'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);

	captionView->SetViewColor(kPanelGrey);
	listView->SetViewColor(kPanelGrey);
	buttonBar->SetViewColor(kPanelGrey);
	captionView->AddChild(caption);
	buttonBar->AddChild(helpButton);
	buttonBar->AddChild(reindexAllButton);
	scrollView = new BScrollView("scroll-view", listView, B_FOLLOW_ALL_SIDES, 0, false, true,
		B_FANCY_BORDER);
	AddChild(scrollView);
	AddChild(buttonBar);
	AddChild(captionView);

	lastRowTop = -VolumeRow::kHeight;
	listHeight = 0;

	// Until the first Update these describe an empty list in the visible
	// height of 420.
	scrollBar = scrollView->ScrollBar(B_VERTICAL);
	if (scrollBar != NULL) {
		scrollBar->SetRange(0, 420);
		scrollBar->SetProportion(1);
		scrollBar->SetSteps(10, 420);
	}

	listView->ResizeTo(kListWidth, listHeight);
	scrollView->FrameResized(kListWidth, listHeight);
	SetSizeLimits(kWidth, kWidth, kChromeHeight, listHeight + kChromeHeight);

	volumeRoster = new BVolumeRoster();
	InitLinks();

	status_t status = volumeRoster->StartWatching(BMessenger(this));
	if (status != B_OK)
		error_check("\nCould not start BVolumeRoster... ", status);
}

VolumeIndexWindow::~VolumeIndexWindow()
{
	// Deleting the roster stops the mount watching.
	delete volumeRoster;
	// Rows are normally gone with Quit; a window deleted without it still
	// ends its loopers before the views go with the window.
	for (VolumeRow* row : rows) {
		if (row->looper != NULL) {
			row->looper->StopReporting();
			row->looper->Lock();
			row->looper->Quit();
		}
		delete row;
	}
}

void VolumeIndexWindow::error_check(const char* text, status_t status)
{
	printf("%s", text);
	printf("(%s.)\n", status_text(status));
}

bool VolumeIndexWindow::IsClosingNotice(const BMessage* message)
{
	bool closed = false;
	return message->what == B_QUIT_REQUESTED && message->FindBool(kClosingField, &closed) == B_OK
		&& closed;
}

void VolumeIndexWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case 'help':
			Help();
			break;
		case 'volu':
			UpdateIndices(true);
			break;
		case 'ridx':
			Reindex(message);
			break;
		case 'fnsh':
			Finish(message);
			break;
		case 'show':
			Show(message);
			break;
		case B_NODE_MONITOR: {
			int32 opcode;
			if (message->FindInt32("opcode", &opcode) != B_OK)
				break;
			if (opcode == B_DEVICE_MOUNTED) {
				int32 device;
				if (message->FindInt32("new device", &device) != B_OK)
					break;
				fs_info info;
				if (fs_stat_dev(device, &info) != B_OK)
					break;
				VolumeMounted(&info);
			} else if (opcode == B_DEVICE_UNMOUNTED) {
				int32 device;
				if (message->FindInt32("device", &device) != B_OK)
					break;
				VolumeUnmounted(device);
			}
			break;
		}
		case B_QUERY_UPDATE: {
			int32 opcode;
			int32 device;
			if (message->FindInt32("opcode", &opcode) != B_OK)
				break;
			if (opcode == B_ENTRY_CREATED) {
				if (message->FindInt32("device", &device) != B_OK)
					break;
				// A reindex pass's report stands for "count" files.
				int32 files = 1;
				if (message->FindInt32("count", &files) == B_OK)
					ReindexReportTaken(device);
				for (int32 i = 0; i < files; i++) {
					EntryCreated(device);
					printf("[+] %ld\n", static_cast<long>(device));
				}
			} else if (opcode == B_ENTRY_REMOVED) {
				if (message->FindInt32("device", &device) != B_OK)
					break;
				EntryRemoved(device);
				printf("[-] %ld\n", static_cast<long>(device));
			}
			break;
		}
		default:
			message->PrintToStream();
			BWindow::MessageReceived(message);
			break;
	}
}

void VolumeIndexWindow::Update()
{
	listView->ResizeTo(kListWidth, listHeight);
	scrollView->FrameResized(kListWidth, listHeight);

	float visible = Frame().Height() - kChromeHeight;
	if (scrollBar != NULL) {
		scrollBar->SetRange(0, listHeight - visible);
		scrollBar->SetProportion(listHeight == 0 ? 1 : visible / listHeight);
		scrollBar->SetSteps(25, visible);
	}

	SetSizeLimits(kWidth, kWidth, kChromeHeight, listHeight + kChromeHeight);
	ResizeTo(kWidth, listHeight + kChromeHeight);
}

void VolumeIndexWindow::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	float visible = height - kChromeHeight;
	if (scrollBar != NULL) {
		scrollBar->SetRange(0, listHeight - visible);
		scrollBar->SetProportion(listHeight == 0 ? 1 : visible / listHeight);
		scrollBar->SetSteps(10, visible);
	}
}

void VolumeIndexWindow::Zoom(BPoint, float, float height)
{
	if (height > listHeight + kChromeHeight)
		height = listHeight + kChromeHeight;
	ResizeTo(Frame().Width(), height);
}

void VolumeIndexWindow::Help()
{
	BAlert* alert = new BAlert("", kHelpText, "Ok", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}

void VolumeIndexWindow::Save()
{
	BMessage settings;
	settings.AddPoint("winloc", Frame().LeftTop());
	save_volume_settings(settings);
}

void VolumeIndexWindow::Quit()
{
	Hide();
	// Rows of busy loopers are waited for here, so a pass in progress ends
	// before the application is asked to quit.
	closing = true;
	while (!rows.empty())
		VolumeUnmounted(rows.front()->Device());

	BMessage request(B_QUIT_REQUESTED);
	request.AddBool(kClosingField, true);
	// The application's queue only fills for a moment; it never waits for
	// this thread before it has this request.
	while (be_app_messenger.SendMessage(&request) == B_WOULD_BLOCK)
		snooze(2000);
	Save();
	BWindow::Quit();
}
