// The indexer window's rows: one per mounted volume that supports
// attributes and queries, made at start and on every mount, removed on
// unmount with the rows below closed up, and their live counts.
#include "VolumeIndexWindow.h"

#include <stdio.h>

#include <string>

#include <Alert.h>
#include <Button.h>
#include <CheckBox.h>
#include <IndexCounter.h>
#include <Message.h>
#include <Messenger.h>
#include <Query.h>
#include <StringView.h>
#include <Volume.h>
#include <FsInfo.h>

#include "BarberPole.h"
#include "VolumeIndexLooper.h"
#include "VolumeRow.h"

void VolumeIndexWindow::InitLinks()
{
	int32 cookie = 0;
	int32 device;
	while ((device = next_dev(&cookie)) >= 0) {
		fs_info info;
		if (fs_stat_dev(device, &info) == B_OK)
			VolumeMounted(&info);
	}
}

void VolumeIndexWindow::VolumeMounted(fs_info* info)
{
	printf("VolumeMounted\n");
	BVolume volume(info->dev);
	if (volume.KnowsQuery() && volume.KnowsAttr()) {
		printf("Volume: %s\n", info->volume_name);
		lastRowTop += VolumeRow::kHeight;
		listHeight += VolumeRow::kHeight;
		float top = lastRowTop;
		float bottom = listHeight;

		VolumeRow* row = new VolumeRow(*info);
		int32 device = row->Device();

		row->checkBox = new BCheckBox(BRect(0, top, 100, bottom), "check", info->volume_name,
			new BMessage('volu'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		row->checkBox->SetValue(HasIndexInstalled(device) ? 1 : 0);
		listView->AddChild(row->checkBox);

		row->labeledCount = 0;
		row->query = new BQuery();
		row->labeledCount = row->CountLabeled();

		status_t status = B_OK;
		row->messenger = new BMessenger(NULL, this, &status);
		error_check("BMessenger(NULL, this, status)", status);
		error_check("query\t->SetTarget(*msgr) ", row->ArmLiveQuery(*row->messenger));

		row->countView = new BStringView(BRect(110, top - 9, 230, bottom - 9), "string", "",
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
		row->SetCount(row->labeledCount);
		listView->AddChild(row->countView);

		BMessage* show = new BMessage('show');
		show->AddInt32("device", device);
		row->showButton = new BButton(BRect(230, top, 280, bottom - 5), "show", "Show", show,
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		listView->AddChild(row->showButton);

		row->looper = new VolumeIndexLooper(device, this);
		row->looper->Run();

		row->barberPole = new BarberPole(BRect(285, top + 5, 335, bottom - 5),
			info->volume_name, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_WILL_DRAW, 0);
		BMessage* reindex = new BMessage('ridx');
		reindex->AddInt32("device", device);
		row->reindexButton = new BButton(BRect(285, top, 335, bottom - 5), "reindex", "Reindex",
			reindex, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		listView->AddChild(row->reindexButton);
		rows.push_back(row);
		title_volume_rows(rows);
	}
	Update();
}

void VolumeIndexWindow::DisposeRow(VolumeRow* row, bool volumeGone)
{
	row->checkBox->RemoveSelf();
	delete row->checkBox;
	row->checkBox = NULL;
	row->countView->RemoveSelf();
	delete row->countView;
	row->countView = NULL;
	// Clearing the query ends its live reports before it goes.
	row->query->Clear();
	delete row->query;
	row->query = NULL;
	delete row->messenger;
	row->messenger = NULL;
	// Stops and joins its watcher.
	delete row->counter;
	row->counter = NULL;
	row->showButton->RemoveSelf();
	delete row->showButton;
	row->showButton = NULL;

	// Taking the looper's lock waits for a pass in progress. From here on
	// the looper must not wait for this window's queue, which this thread
	// does not read while it waits; a pass over a volume that has gone is
	// cut short as well.
	row->looper->StopReporting();
	if (volumeGone)
		row->looper->Cancel();
	row->looper->Lock();
	row->looper->Quit();
	row->looper = NULL;

	if (row->barberPole->IsRunning()) {
		row->barberPole->Stop();
		row->barberPole->RemoveSelf();
	}
	delete row->barberPole;
	row->barberPole = NULL;
	row->reindexButton->RemoveSelf();
	delete row->reindexButton;
	row->reindexButton = NULL;
	delete row;
}

void VolumeIndexWindow::VolumeUnmounted(int32 device)
{
	printf("VolumeUnmounted -- IN\n");
	for (int32 index = static_cast<int32>(rows.size()) - 1; index >= 0; index--) {
		VolumeRow* row = rows[index];
		if (row->Device() != device)
			continue;
		lastRowTop -= VolumeRow::kHeight;
		listHeight -= VolumeRow::kHeight;
		std::string name = row->info.volume_name;
		rows.erase(rows.begin() + index);
		DisposeRow(row, !closing);
		for (size_t below = static_cast<size_t>(index); below < rows.size(); below++)
			rows[below]->MoveBy(-VolumeRow::kHeight);
		title_volume_rows(rows);
		Update();
		printf("Removing volume: %s\n", name.c_str());
	}
	printf("VolumeUnmounted -- OUT\n");
}

VolumeRow* VolumeIndexWindow::FindRow(int32 device) const
{
	for (VolumeRow* row : rows) {
		if (row->Device() == device)
			return row;
	}
	return NULL;
}

const VolumeRow* VolumeIndexWindow::RowAt(int32 index) const
{
	if (index < 0 || index >= CountRows())
		return NULL;
	return rows[static_cast<size_t>(index)];
}

const VolumeRow* VolumeIndexWindow::RowFor(int32 device) const
{
	return FindRow(device);
}

void VolumeIndexWindow::EntryCreated(int32 device)
{
	VolumeRow* row = FindRow(device);
	if (row != NULL)
		row->SetCount(row->labeledCount + 1);
}

void VolumeIndexWindow::EntryRemoved(int32 device)
{
	VolumeRow* row = FindRow(device);
	if (row != NULL)
		row->SetCount(row->labeledCount - 1);
}

void VolumeIndexWindow::Show(BMessage* message)
{
	int32 device;
	status_t status = message->FindInt32("device", &device);
	if (status != B_OK) {
		error_check("msg->FindInt32(device) ", status);
		return;
	}
	if (FindRow(device) == NULL)
		return;
	BAlert* alert = new BAlert("",
		"This feature hasn't been implemented yet.\nI need more info on the format of Query files.",
		"Sloppy!", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}
