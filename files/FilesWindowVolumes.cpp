// The file window's volumes: which are listed, the live queries and scans
// of each, the batches and live updates they bring, and mounts coming and
// going.
#include "FilesWindow.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include <FsInfo.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "ChoiceField.h"
#include "FileRow.h"
#include "FilesMessages.h"
#include "LabelPalette.h"
#include "ScanProgress.h"
#include "VolumeScan.h"

#include <Button.h>
#include <StringView.h>

namespace {

constexpr const char* kLabelAttribute = "META:label";
constexpr const char* kAnyLabel = "'META:label'='*'";

// A predicate matching one label exactly, whatever characters it holds.
std::string label_predicate(const std::string& label)
{
	std::string escaped;
	for (char c : label) {
		if (strchr("\\\"*?[]", c) != nullptr)
			escaped += '\\';
		escaped += c;
	}
	return "'META:label'=\"" + escaped + "\"";
}

}  // namespace

void FilesWindow::Start()
{
	fRoster = std::make_unique<BVolumeRoster>();
	if (fOnly.empty())
		fRoster->StartWatching(BMessenger(this));
	BVolume volume;
	while (fRoster->GetNextVolume(&volume) == B_OK) {
		if (fOnly.empty()
			|| std::find(fOnly.begin(), fOnly.end(), volume.Device()) != fOnly.end())
			AddVolume(volume.Device());
	}
	UpdateVolumeChoices();
	RowsChanged();
}

FilesWindow::Volume* FilesWindow::FindVolume(int32 device)
{
	for (auto& volume : fVolumes) {
		if (volume->device == device)
			return volume.get();
	}
	return nullptr;
}

void FilesWindow::AddVolume(int32 device)
{
	BVolume v(device);
	if (v.InitCheck() != B_OK || !v.KnowsAttr() || FindVolume(device) != nullptr)
		return;
	auto volume = std::make_unique<Volume>();
	volume->device = device;
	char name[B_FILE_NAME_LENGTH];
	volume->name = v.GetName(name) == B_OK ? name : "";
	volume->mountPoint = v.MountPoint() != NULL ? v.MountPoint() : "";
	if (volume->name.empty())
		volume->name = volume->mountPoint;
	index_info info;
	volume->indexed = v.KnowsQuery() && fs_stat_index(device, kLabelAttribute, &info) == B_OK;
	Volume* added = volume.get();
	fVolumes.push_back(std::move(volume));
	StartScan(added);
}

void FilesWindow::StartScan(Volume* volume)
{
	// With the index: the query for any label brings files in and takes
	// them out; one query per named label sees a file change from one label
	// to another, which leaves it in the first.
	std::vector<std::string> predicates;
	if (volume->indexed) {
		predicates.push_back(kAnyLabel);
		for (int slot = 1; slot <= kLabelSlotCount; slot++) {
			if (!fNames.Name(slot).empty())
				predicates.push_back(label_predicate(fNames.Name(slot)));
		}
	}
	volume->scanId = fNextScanId++;
	volume->scanning = true;
	volume->cancelled = false;
	volume->found = 0;
	volume->goneDuringScan.clear();
	printf("Volume: %s (%s)\n", volume->name.c_str(), volume->indexed ? "index" : "walk");
	volume->scan = std::make_unique<VolumeScan>(volume->device, volume->scanId,
		volume->mountPoint, predicates, BMessenger(this));
	volume->scan->Start();
	UpdateScanPanel();
}

void FilesWindow::RemoveVolume(int32 device)
{
	auto found = std::find_if(fVolumes.begin(), fVolumes.end(),
		[device](const auto& volume) { return volume->device == device; });
	if (found == fVolumes.end())
		return;
	// The scan's thread and its queries end before the volume goes.
	(*found)->scan.reset();
	printf("Volume gone: %s\n", (*found)->name.c_str());
	fVolumes.erase(found);
	for (auto row = fRows.begin(); row != fRows.end();) {
		if (row->first.first == device) {
			fLeftRows.push_back(std::move(row->second));
			row = fRows.erase(row);
		} else {
			++row;
		}
	}
	fFiles.RemoveVolume(device);
	if (fVolumeFilter == device)
		fVolumeFilter = LabelledFiles::kAllVolumes;
	UpdateVolumeChoices();
	UpdateScanPanel();
	RowsChanged();
}

void FilesWindow::UpdateVolumeChoices()
{
	fVolumeField->RemoveChoices();
	BMessage all(kMsgChooseVolume);
	all.AddInt32("device", LabelledFiles::kAllVolumes);
	fVolumeField->AddChoice("All volumes", all);
	for (const auto& volume : fVolumes) {
		BMessage choice(kMsgChooseVolume);
		choice.AddInt32("device", volume->device);
		fVolumeField->AddChoice(volume->name.c_str(), choice);
		if (volume->device == fVolumeFilter)
			fVolumeField->SetCurrent(fVolumeField->CountChoices() - 1);
	}
}

void FilesWindow::UpdateScanPanel()
{
	Volume* walking = nullptr;
	for (auto& volume : fVolumes) {
		if (volume->scanning && volume->scan != nullptr && volume->scan->Walks()) {
			walking = volume.get();
			break;
		}
	}
	if (walking == nullptr) {
		if (!fScanPanel->IsHidden())
			fScanPanel->Hide();
		return;
	}
	std::string text = "Looking through \"" + walking->name + "\"…";
	fScanText->SetText(text.c_str());
	if (fScanPanel->IsHidden())
		fScanPanel->Show();
}

void FilesWindow::ApplyBatch(BMessage* message)
{
	int32 device = message->GetInt32("device", -1);
	Volume* volume = FindVolume(device);
	if (volume == nullptr || message->GetInt64("scan", -1) != volume->scanId)
		return;
	int64 node;
	for (int32 i = 0; message->FindInt64("node", i, &node) == B_OK; i++) {
		if (volume->goneDuringScan.count(node) > 0)
			continue;
		LabelledFile file;
		file.device = device;
		file.node = node;
		const char* folder = NULL;
		const char* name = NULL;
		const char* label = NULL;
		if (message->FindString("folder", i, &folder) != B_OK
			|| message->FindString("name", i, &name) != B_OK
			|| message->FindString("label", i, &label) != B_OK)
			break;
		file.folder = folder;
		file.name = name;
		file.label = label;
		Put(file);
		volume->found++;
	}
}

void FilesWindow::ScanProgressed(BMessage* message)
{
	Volume* volume = FindVolume(message->GetInt32("device", -1));
	if (volume == nullptr || message->GetInt64("scan", -1) != volume->scanId)
		return;
	if (volume->scan != nullptr && volume->scan->Walks())
		fProgress->SetProgress(message->GetInt64("done", 0), message->GetInt64("total", 0));
}

void FilesWindow::ScanEnded(BMessage* message)
{
	Volume* volume = FindVolume(message->GetInt32("device", -1));
	if (volume == nullptr || message->GetInt64("scan", -1) != volume->scanId)
		return;
	volume->scanning = false;
	volume->cancelled = message->GetBool("cancelled", false);
	if (!volume->cancelled && volume->indexed && message->GetInt32("status", B_OK) != B_OK) {
		// The index went away between looking and querying: walk instead.
		volume->indexed = false;
		volume->scan.reset();
		StartScan(volume);
		return;
	}
	volume->goneDuringScan.clear();
	if (volume->cancelled)
		printf("Scan cancelled: %s, %lld files\n", volume->name.c_str(), (long long)volume->found);
	else
		printf("Scan done: %s, %lld files\n", volume->name.c_str(), (long long)volume->found);
	// A walk is over for good; an index scan's queries stay live.
	if (volume->scan != nullptr && volume->scan->Walks())
		volume->scan.reset();
	fProgress->SetProgress(0, 0);
	UpdateScanPanel();
	RowsChanged();
}

void FilesWindow::QueryUpdate(BMessage* message)
{
	int32 device = message->GetInt32("device", -1);
	int64 node = message->GetInt64("node", -1);
	Volume* volume = FindVolume(device);
	if (volume == nullptr || node < 0)
		return;
	bool removed = message->GetInt32("opcode", 0) == B_ENTRY_REMOVED;
	const char* folder = message->GetString("be:directory_path", NULL);
	const char* name = message->GetString("name", NULL);
	if (volume->scanning) {
		if (removed)
			volume->goneDuringScan.insert(node);
		else
			volume->goneDuringScan.erase(node);
	}
	if (folder == NULL || name == NULL) {
		if (removed)
			Forget(device, node);
		return;
	}
	std::string path = std::string(folder) == "/" ? "/" + std::string(name)
		: std::string(folder) + "/" + name;
	Refresh(device, node, path);
}

void FilesWindow::Refresh(int32 device, int64 node, const std::string& path)
{
	struct stat st;
	std::string label;
	if (lstat(path.c_str(), &st) != 0 || (int64)st.st_ino != node
		|| !VolumeScan::ReadLabel(path.c_str(), &label)) {
		Forget(device, node);
		return;
	}
	LabelledFile file;
	file.device = device;
	file.node = node;
	size_t slash = path.rfind('/');
	file.folder = slash == 0 ? "/" : path.substr(0, slash);
	file.name = path.substr(slash + 1);
	file.label = label;
	Put(file);
}

void FilesWindow::NodeMonitor(BMessage* message)
{
	int32 opcode = message->GetInt32("opcode", 0);
	if (opcode == B_DEVICE_MOUNTED) {
		AddVolume(message->GetInt32("new device", -1));
		UpdateVolumeChoices();
	} else if (opcode == B_DEVICE_UNMOUNTED) {
		RemoveVolume(message->GetInt32("device", -1));
	}
}
