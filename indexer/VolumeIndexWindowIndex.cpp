// The label index of each listed volume (testing, creating, removing it and
// following the rows' check boxes) and reindexing, whose passes run on the
// rows' loopers.
#include "VolumeIndexWindow.h"

#include <stdio.h>

#include <Alert.h>
#include <CheckBox.h>
#include <Message.h>
#include <TypeConstants.h>
#include <FsInfo.h>

#include "BarberPole.h"
#include "VolumeIndexLooper.h"
#include "VolumeRow.h"

namespace {

// The label index: the attribute's name, string values, no flags.
const char* kLabelIndex = "META:label";

const char* kRemoveIndexText =
	"Are you sure you want to remove the Huemark-attribute index from that volume?\n\nThe "
	"index keeps track of which files have Huemark-attributes, and lets you find them "
	"instantly. If you remove the index, you can still search for all files of a certain "
	"label, but the filesystem query will need to search through the entire volume.\n\nIf "
	"you remove the index, and, later on, would like to find all files with with a certain "
	"label, you need get back to Huemark's \"Make Labels Searchable\"-preferences, tick the "
	"volume's checkbox, and then press the \"Reindex Labeled Files\"-button.This will go "
	"through all your indexed volumes, and make sure each file with a label is indexed, and "
	"ready to be found in Tracker's Find [by Attribute] or any other \"Live Query\".\n\nThe "
	"index, of a volume, only contains attributes that were written after the creation of "
	"the index. Thus, the need for a Reindex function.\n\nIt's recommended that you keep the "
	"index.";

}  // namespace

bool VolumeIndexWindow::HasIndexInstalled(int32 device)
{
	index_info info;
	if (fs_stat_index(device, kLabelIndex, &info) != B_OK)
		return false;
	return info.type == B_STRING_TYPE;
}

int32 VolumeIndexWindow::InstallIndex(int32 device)
{
	return fs_create_index(device, kLabelIndex, B_STRING_TYPE, 0) == B_OK ? 0 : -1;
}

int32 VolumeIndexWindow::RemoveIndex(int32 device)
{
	if (fs_remove_index(device, kLabelIndex) != B_OK)
		return -1;
	for (VolumeRow* row : rows) {
		if (row->Device() == device)
			row->SetCount(0);
	}
	return 0;
}

void VolumeIndexWindow::UpdateIndices(bool confirm)
{
	printf("UpdateIndices()\n");
	for (VolumeRow* row : rows) {
		int32 hasIndex = HasIndexInstalled(row->Device()) ? 1 : 0;
		int32 wanted = row->checkBox->Value();
		if (hasIndex == wanted)
			continue;
		if (wanted != 0) {
			// The row's live query was armed while there was no index to
			// follow; it follows the new one from now on, so labels written
			// from here on are counted. The count itself stays: the new index
			// holds nothing yet.
			if (InstallIndex(row->Device()) == 0)
				row->ArmLiveQuery(*row->messenger);
		} else if (confirm) {
			BAlert* alert = new BAlert("RemoveIndex", kRemoveIndexText, "Remove it", "Keep it",
				NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
			if (alert->Go() == 0)
				RemoveIndex(row->Device());
			else
				row->checkBox->SetValue(1);
		} else {
			RemoveIndex(row->Device());
		}
		return;
	}
}

void VolumeIndexWindow::Reindex(BMessage* message)
{
	int32 device;
	bool oneDevice = message->FindInt32("device", &device) == B_OK;
	for (VolumeRow* row : rows) {
		if (oneDevice && row->Device() != device)
			continue;
		if (row->looper->IsRunning() || row->barberPole->IsRunning() || !Lock())
			continue;
		row->checkBox->SetValue(0);
		RemoveIndex(row->Device());
		row->checkBox->SetValue(1);
		InstallIndex(row->Device());
		row->SetCount(0);
		row->StartPole(listView);
		row->looper->PostMessage('strt');
		Unlock();
	}
}

void VolumeIndexWindow::ReindexReportTaken(int32 device)
{
	VolumeRow* row = FindRow(device);
	if (row != NULL)
		row->looper->ReportTaken();
}

void VolumeIndexWindow::Finish(BMessage* message)
{
	int32 device;
	status_t status = message->FindInt32("device", &device);
	if (status != B_OK) {
		error_check("msg->FindInt32(device) ", status);
		return;
	}
	// The files of the pass no count report carried.
	int32 files = 0;
	message->FindInt32("count", &files);
	for (int32 i = 0; i < files; i++)
		printf("[+] %ld\n", static_cast<long>(device));
	VolumeRow* row = FindRow(device);
	if (row == NULL)
		return;
	// Only a row that is reindexing swaps its pole for the button again: an
	// end report of a pass that belonged to an earlier row of the same
	// device must not attach the button a second time.
	if (row->barberPole->IsRunning())
		row->StopPole(listView);
	row->SetCount(row->CountLabeled());
	error_check("query\t->SetTarget(*msgr) ", row->ArmLiveQuery(BMessenger(*row->messenger)));
}
