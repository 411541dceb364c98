// A volume row's own work: its count text, its counting and live query, and
// moving its controls as rows above it come and go.
#include "VolumeRow.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>

#include <Button.h>
#include <IndexCounter.h>
#include <CheckBox.h>
#include <Messenger.h>
#include <Query.h>
#include <StringView.h>
#include <Utf8.h>
#include <Volume.h>

#include "BarberPole.h"
#include "VolumeIndexLooper.h"

namespace {

const char* kLabelAttribute = "META:label";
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
	  counter(NULL),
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
	delete counter;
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
	if (counter == NULL)
		counter = new platform::IndexCounter(Device(), kLabelAttribute);
	int64 count = 0;
	if (counter->Count(&count) != B_OK)
		return 0;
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

std::string volume_row_title(const std::string& name, const std::string& place, const BFont& font,
	float room)
{
	if (place.empty())
		return name;
	std::string shown = place;
	std::string title = name + " (" + shown + ")";
	// Drop whole characters from the left until it fits; the end of the
	// path is what tells the volumes apart.
	while (font.StringWidth(title.c_str()) > room && !shown.empty()) {
		int32 next = platform::next_grapheme(shown.c_str(), (int32)shown.size(), 0);
		shown.erase(0, (size_t)next);
		title = name + " (\xe2\x80\xa6" + shown + ")";
	}
	return title;
}

namespace {

// The last `count` folders of the folder holding `mountPoint`: "/a/b/c"
// with 1 gives "b"; the whole folder when it has fewer.
std::string folder_tail(const std::string& mountPoint, int32 count)
{
	std::string folder = mountPoint.substr(0, mountPoint.find_last_of('/'));
	if (folder.empty())
		return "/";
	size_t start = folder.size();
	for (int32 i = 0; i < count && start != std::string::npos && start > 0; i++)
		start = folder.find_last_of('/', start - 1);
	if (start == std::string::npos || start == 0)
		return folder;
	return folder.substr(start + 1);
}

}  // namespace

void title_volume_rows(const std::vector<VolumeRow*>& rows)
{
	std::map<std::string, std::vector<VolumeRow*>> byName;
	for (VolumeRow* row : rows)
		byName[row->info.volume_name].push_back(row);
	for (auto& [name, sharing] : byName) {
		std::vector<std::string> places(sharing.size());
		if (sharing.size() > 1) {
			// As many folders as make every place different, up to all.
			for (int32 count = 1; count < 64; count++) {
				for (size_t i = 0; i < sharing.size(); i++)
					places[i] = folder_tail(sharing[i]->info.mount_point, count);
				std::vector<std::string> sorted = places;
				std::sort(sorted.begin(), sorted.end());
				if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
					break;
			}
		}
		for (size_t i = 0; i < sharing.size(); i++) {
			VolumeRow* row = sharing[i];
			if (row->checkBox == NULL)
				continue;
			BFont font;
			row->checkBox->GetFont(&font);
			// The label starts after the box (13 pixels) and its 6-pixel gap.
			float room = row->checkBox->Bounds().Width() - 20;
			std::string title = volume_row_title(name, places[i], font, room);
			const char* current = row->checkBox->Label();
			if (current == NULL || title != current)
				row->checkBox->SetLabel(title.c_str());
		}
	}
}
