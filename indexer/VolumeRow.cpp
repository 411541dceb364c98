// A volume row's own work: its count text, its counting and live query, and
// moving its controls as rows above it come and go.
#include "VolumeRow.h"

#include <stdio.h>

#include <Button.h>
#include <CheckBox.h>
#include <Messenger.h>
#include <Query.h>
#include <StringView.h>
#include <Volume.h>

#include "BarberPole.h"
#include "VolumeIndexLooper.h"

namespace {

const char* kLabelPredicate = "'META:label'='*'";

}  // namespace

void format_labeled_count(int64 count, char* buffer, size_t size)
{
	snprintf(buffer, size, "%lld labeled files", static_cast<long long>(count));
}

VolumeRow::VolumeRow(const fs_info& volume)
	: info(volume),
	  checkBox(NULL),
	  labeledCount(0),
	  query(NULL),
	  messenger(NULL),
	  countView(NULL),
	  showButton(NULL),
	  looper(NULL),
	  barberPole(NULL),
	  reindexButton(NULL)
{
}

VolumeRow::~VolumeRow()
{
	// Views still attached belong to their parent; only detached ones are
	// ours to delete.
	BView* views[] = {checkBox, countView, showButton, barberPole, reindexButton};
	for (BView* view : views) {
		if (view != NULL && view->Parent() == NULL && view->Window() == NULL)
			delete view;
	}
	delete query;
	delete messenger;
}

void VolumeRow::SetCount(int64 count)
{
	labeledCount = count;
	if (countView == NULL)
		return;
	char text[80];
	format_labeled_count(labeledCount, text, sizeof(text));
	countView->SetText(text);
}

int64 VolumeRow::CountLabeled()
{
	BVolume volume(Device());
	query->Clear();
	query->SetVolume(&volume);
	query->SetPredicate(kLabelPredicate);
	query->Fetch();
	int64 count = 0;
	entry_ref ref;
	while (query->GetNextRef(&ref) == B_OK)
		count++;
	return count;
}

status_t VolumeRow::ArmLiveQuery(const BMessenger& target)
{
	BVolume volume(Device());
	query->Clear();
	query->SetVolume(&volume);
	query->SetPredicate(kLabelPredicate);
	status_t status = query->SetTarget(target);
	// The second fetch only arms the live reports; its entries were counted
	// already.
	query->Fetch();
	return status;
}

void VolumeRow::MoveBy(float dy)
{
	BView* views[] = {checkBox, countView, showButton, barberPole, reindexButton};
	for (BView* view : views) {
		if (view != NULL)
			view->MoveBy(0, dy);
	}
}

void VolumeRow::StartPole(BView* list)
{
	reindexButton->RemoveSelf();
	list->AddChild(barberPole);
	barberPole->Start();
}

void VolumeRow::StopPole(BView* list)
{
	barberPole->Stop();
	barberPole->RemoveSelf();
	list->AddChild(reindexButton);
}
