// The file window: its views, the controls' messages, rebuilding the rows
// once a turn, and opening or showing the selected file. The volumes, their
// scans and live updates are in FilesWindowVolumes.cpp.
#include "FilesWindow.h"

#include <stdio.h>

#include <algorithm>

#include <AppDefs.h>
#include <ScrollBar.h>
#include <cmath>

#include <Application.h>
#include <Button.h>
#include <ColumnListView.h>
#include <Font.h>
#include <OS.h>
#include <Query.h>
#include <ScrollView.h>
#include <StringView.h>
#include <StylePainter.h>
#include <VolumeRoster.h>

#include "ChoiceField.h"
#include "FileRow.h"
#include "FilesMessages.h"
#include "LabelPalette.h"
#include "Launcher.h"
#include "ScanProgress.h"
#include "Settings.h"
#include "VolumeScan.h"

using platform::StylePainter;

namespace {

constexpr uint32 kMsgStart = 'fstr';
// While a scan runs the rows are rebuilt at most this often.
constexpr bigtime_t kRebuildInterval = 100000;

BMessage load_names()
{
	BMessage settings;
	load_settings_file(&settings);
	return settings;
}

std::string count_text(size_t count)
{
	return std::to_string(count) + (count == 1 ? " labeled file" : " labeled files");
}

}  // namespace

FilesWindow::FilesWindow(BRect frame, const std::vector<int32>& devices)
	:
	BWindow(frame, kTitle, B_TITLED_WINDOW, 0),
	fOnly(devices),
	fNames([] {
		BMessage settings = load_names();
		return LabelNames(&settings);
	}())
{
	SetSizeLimits(520, 100000, 240, 100000);
	BuildViews();
	// The volumes are looked at on the window's own thread, once it runs,
	// so the (empty) window shows at once.
	PostMessage(kMsgStart);
}

FilesWindow::~FilesWindow()
{
	// The list must let go of the rows before they are deleted.
	if (fList != nullptr)
		fList->MakeEmpty();
}

void FilesWindow::BuildViews()
{
	BRect bounds = Bounds();
	float right = bounds.right;
	float bottom = bounds.bottom;

	BView* top = new BView(BRect(0, 0, right, 39), "controls", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW);
	top->SetViewColor(StylePainter::kPanel);
	AddChild(top);
	fLabelField = new ChoiceField(BRect(8, 9, 210, 31), "label", "Label:", 44);
	BMessage all(kMsgChooseLabel);
	all.AddInt32("slot", LabelledFiles::kAllLabels);
	fLabelField->AddChoice("All labels", all);
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		BMessage choice(kMsgChooseLabel);
		choice.AddInt32("slot", slot);
		fLabelField->AddChoice(fNames.Name(slot).c_str(), choice);
	}
	BMessage other(kMsgChooseLabel);
	other.AddInt32("slot", 0);
	fLabelField->AddChoice("Other labels", other);
	top->AddChild(fLabelField);
	fVolumeField = new ChoiceField(BRect(222, 9, 470, 31), "volume", "Volume:", 56);
	top->AddChild(fVolumeField);
	fOpenButton = new BButton(BRect(right - 206, 8, right - 128, 32), "open", "Open",
		new BMessage(kMsgOpen), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	top->AddChild(fOpenButton);
	fShowButton = new BButton(BRect(right - 120, 8, right - 8, 32), "show", "Show in Folder",
		new BMessage(kMsgShowInFolder), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	top->AddChild(fShowButton);

	fList = new BColumnListView(BRect(2, 42, right - 2 - B_V_SCROLL_BAR_WIDTH, bottom - 58),
		"files", B_FOLLOW_ALL_SIDES);
	BFont font;
	fList->GetFont(&font);
	font_height fh;
	font.GetHeight(&fh);
	FileRow::SetRowHeight(std::ceil(fh.ascent) + std::ceil(fh.descent) + 6);
	fList->AddColumn(new BColumn("", 24, BColumn::kSwatch));
	fList->AddColumn(new BColumn("Label", 110));
	fList->AddColumn(new BColumn("Name", 240));
	fList->AddColumn(new BColumn("Folder", 300));
	fList->SetInvocationMessage(new BMessage(kMsgOpen));
	fList->SetSelectionMessage(new BMessage(kMsgSelection));
	AddChild(new BScrollView("scroll", fList, B_FOLLOW_ALL_SIDES, 0, false, true));

	BView* foot = new BView(BRect(0, bottom - 55, right, bottom), "footer",
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	foot->SetViewColor(StylePainter::kPanel);
	AddChild(foot);
	fScanPanel = new BView(BRect(0, 0, right, 27), "scan", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW);
	fScanPanel->SetViewColor(StylePainter::kPanel);
	foot->AddChild(fScanPanel);
	fScanText = new BStringView(BRect(8, 5, 300, 23), "scan text", "");
	fScanPanel->AddChild(fScanText);
	fProgress = new ScanProgress(BRect(308, 8, right - 100, 20), "progress",
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fScanPanel->AddChild(fProgress);
	fCancelButton = new BButton(BRect(right - 90, 3, right - 8, 25), "cancel", "Cancel",
		new BMessage(kMsgCancelScan), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	fScanPanel->AddChild(fCancelButton);
	fScanPanel->Hide();
	fStatus = new BStringView(BRect(8, 31, 200, 51), "status", count_text(0).c_str());
	foot->AddChild(fStatus);
	fHint = new BStringView(BRect(206, 31, right - 8, 51), "hint", "",
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fHint->SetAlignment(B_ALIGN_RIGHT);
	foot->AddChild(fHint);
	fList->MakeFocus(true);
}

void FilesWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgStart:
			Start();
			break;
		case kMsgScanBatch:
			ApplyBatch(message);
			break;
		case kMsgScanProgress:
			ScanProgressed(message);
			break;
		case kMsgScanDone:
			ScanEnded(message);
			break;
		case B_QUERY_UPDATE:
			QueryUpdate(message);
			break;
		case B_NODE_MONITOR:
			NodeMonitor(message);
			break;
		case kMsgOpen:
			OpenSelected();
			break;
		case kMsgShowInFolder:
			ShowSelected();
			break;
		case kMsgLaunched:
			Launched(message);
			break;
		case kMsgSelection:
			UpdateButtons();
			break;
		case kMsgChooseLabel:
			fLabelFilter = message->GetInt32("slot", LabelledFiles::kAllLabels);
			RowsChanged();
			break;
		case kMsgChooseVolume:
			fVolumeFilter = message->GetInt32("device", LabelledFiles::kAllVolumes);
			RowsChanged();
			break;
		case kMsgCancelScan:
			for (auto& volume : fVolumes) {
				if (volume->scanning && volume->scan != nullptr && volume->scan->Walks())
					volume->scan->Cancel();
			}
			break;
		default:
			BWindow::MessageReceived(message);
	}
}

bool FilesWindow::QuitRequested()
{
	if (fRoster != nullptr)
		fRoster->StopWatching();
	// Scans end (and are waited for) and live queries go before the window.
	for (auto& volume : fVolumes)
		volume->scan.reset();
	if (be_app != NULL)
		be_app->PostMessage(kMsgWindowClosed);
	return true;
}

void FilesWindow::QueueDrained()
{
	// While a scan brings rows, rebuilding (a sort of every row) takes at
	// most a fifth of the window's time.
	bigtime_t interval = std::max(kRebuildInterval, 4 * fRebuildCost);
	if (fRowsStale && (!Scanning() || system_time() - fLastRebuild >= interval))
		RebuildRows();
	BWindow::QueueDrained();
}

bool FilesWindow::Scanning() const
{
	return std::any_of(fVolumes.begin(), fVolumes.end(),
		[](const auto& volume) { return volume->scanning; });
}

void FilesWindow::Put(const LabelledFile& file)
{
	if (!fFiles.Put(file))
		return;
	const LabelledFile* known = fFiles.Find(file.device, file.node);
	auto row = fRows.find(Key(file.device, file.node));
	if (row == fRows.end())
		fRows.emplace(Key(file.device, file.node), std::make_unique<FileRow>(*known, fNames));
	else
		row->second->Refresh(*known, fNames);
	RowsChanged();
}

void FilesWindow::Forget(int32 device, int64 node)
{
	if (!fFiles.Remove(device, node))
		return;
	auto row = fRows.find(Key(device, node));
	if (row != fRows.end()) {
		fLeftRows.push_back(std::move(row->second));
		fRows.erase(row);
	}
	RowsChanged();
}

void FilesWindow::RebuildRows()
{
	fRowsStale = false;
	fLastRebuild = system_time();
	FileRow* selected = SelectedRow();
	Key selectedKey = selected != nullptr ? Key(selected->Device(), selected->Node()) : Key(-1, -1);
	std::vector<const LabelledFile*> files = fFiles.Rows(fNames, fLabelFilter, fVolumeFilter);
	std::vector<BListItem*> items;
	items.reserve(files.size());
	int32 reselect = -1;
	for (const LabelledFile* file : files) {
		Key key(file->device, file->node);
		if (key == selectedKey)
			reselect = (int32)items.size();
		items.push_back(fRows.at(key).get());
	}
	fList->ReplaceItems(items);
	fLeftRows.clear();
	if (reselect >= 0)
		fList->Select(reselect);
	UpdateStatus();
	fRebuildCost = system_time() - fLastRebuild;
}

void FilesWindow::UpdateStatus()
{
	size_t shown = (size_t)fList->CountRows();
	std::string text = count_text(shown);
	if (shown != fFiles.Count())
		text += " (of " + std::to_string(fFiles.Count()) + ")";
	fStatus->SetText(text.c_str());
	if (shown != fShownCount) {
		fShownCount = shown;
		printf("Rows: %zu\n", shown);
	}
	UpdateButtons();

	std::string hint;
	for (const auto& volume : fVolumes) {
		if (volume->indexed)
			continue;
		hint = "No label index on \"" + volume->name
			+ "\": ticking it in HuemarkIndexer makes this instant.";
		break;
	}
	fHint->SetText(hint.c_str());
}

void FilesWindow::UpdateButtons()
{
	bool any = fList->CurrentSelection() >= 0;
	fOpenButton->SetEnabled(any);
	fShowButton->SetEnabled(any);
}

FileRow* FilesWindow::SelectedRow() const
{
	return static_cast<FileRow*>(fList->RowAt(fList->CurrentSelection()));
}

void FilesWindow::OpenSelected()
{
	FileRow* row = SelectedRow();
	if (row == nullptr)
		return;
	printf("Open: %s\n", row->Path().c_str());
	open_with_default_application(row->Path(), BMessenger(this));
}

void FilesWindow::ShowSelected()
{
	FileRow* row = SelectedRow();
	if (row == nullptr)
		return;
	printf("Show in Folder: %s\n", row->Path().c_str());
	show_in_folder(row->Path(), row->Folder(), BMessenger(this));
}

void FilesWindow::Launched(BMessage* message)
{
	const char* path = message->GetString("path", "");
	const char* how = message->GetString("how", "");
	status_t status = message->GetInt32("status", B_ERROR);
	printf("Launched: %s (%s) %s\n", path, how, status == B_OK ? "ok" : "failed");
}

std::vector<std::string> FilesWindow::ShownPaths() const
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < fList->CountRows(); i++)
		paths.push_back(static_cast<FileRow*>(fList->RowAt(i))->Path());
	return paths;
}

std::vector<std::string> FilesWindow::ShownLabels() const
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < fList->CountRows(); i++)
		labels.push_back(fList->RowAt(i)->FieldAt(FileRow::kLabelColumn));
	return labels;
}

const char* FilesWindow::StatusText() const
{
	return fStatus->Text();
}

const char* FilesWindow::HintText() const
{
	return fHint->Text();
}
