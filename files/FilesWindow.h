// FilesWindow: the "Labeled Files" window. It lists every labelled file of
// the volumes it watches, one row each (swatch, label, name, folder), keeps
// the list live through each volume's queries, and opens or shows the
// selected file.
//
// Threads and who posts to whom:
// - The window's thread owns everything here: the views, the record of
//   files (LabelledFiles), the rows, the volumes, their live queries, the
//   volume roster and the scans.
// - The platform's query watcher posts B_QUERY_UPDATE for the live queries;
//   the roster's watcher posts B_NODE_MONITOR for mounts.
// - Each scan's thread (VolumeScan) posts batches, progress and its end.
// - Launcher threads post kMsgLaunched when a file was opened or shown.
// Nobody but the window's thread touches a view. Changes only mark the
// rows stale; they are rebuilt once a turn, when the queue has drained,
// and while a scan runs at most every 100 ms.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <Message.h>
#include <Window.h>

#include "LabelledFiles.h"

class BButton;
class BColumnListView;
class BQuery;
class BStringView;
class BVolumeRoster;
class ChoiceField;
class FileRow;
class ScanProgress;
class VolumeScan;

class FilesWindow : public BWindow {
public:
	// `devices`: the volumes to list; empty for every volume that takes
	// attributes, following mounts and unmounts.
	FilesWindow(BRect frame, const std::vector<int32>& devices);
	virtual ~FilesWindow();

	static constexpr const char* kTitle = "Labeled Files";

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// For tests and benchmarks (the window's lock held): the rows shown, as
	// their files' paths in order, and whether any scan still runs.
	std::vector<std::string> ShownPaths() const;
	std::vector<std::string> ShownLabels() const;
	bool Scanning() const;
	BColumnListView* List() const { return fList; }
	const char* StatusText() const;
	const char* HintText() const;

protected:
	void QueueDrained() override;

private:
	struct Volume {
		int32 device = -1;
		std::string name;
		std::string mountPoint;
		bool indexed = false;
		std::unique_ptr<VolumeScan> scan;
		int64 scanId = 0;
		bool scanning = false;
		bool cancelled = false;
		int64 found = 0;
		// Files reported gone while the scan runs, so a batch read before
		// the change does not bring them back.
		std::unordered_set<int64> goneDuringScan;
	};
	using Key = std::pair<int32, int64>;

	void BuildViews();
	void Start();
	void AddVolume(int32 device);
	void RemoveVolume(int32 device);
	void StartScan(Volume* volume);
	Volume* FindVolume(int32 device);

	void ApplyBatch(BMessage* message);
	void ScanProgressed(BMessage* message);
	void ScanEnded(BMessage* message);
	void QueryUpdate(BMessage* message);
	void NodeMonitor(BMessage* message);
	// Reads the file at `path` again and records what it is now.
	void Refresh(int32 device, int64 node, const std::string& path);

	void Put(const LabelledFile& file);
	void Forget(int32 device, int64 node);
	void RowsChanged() { fRowsStale = true; }
	void RebuildRows();
	void UpdateVolumeChoices();
	void UpdateScanPanel();
	void UpdateStatus();
	void UpdateButtons();

	FileRow* SelectedRow() const;
	void OpenSelected();
	void ShowSelected();
	void Launched(BMessage* message);

	std::vector<int32> fOnly;
	LabelNames fNames;
	LabelledFiles fFiles;
	std::map<Key, std::unique_ptr<FileRow>> fRows;
	// Rows of files that left, deleted once the list no longer holds them.
	std::vector<std::unique_ptr<FileRow>> fLeftRows;
	std::vector<std::unique_ptr<Volume>> fVolumes;
	std::unique_ptr<BVolumeRoster> fRoster;
	int64 fNextScanId = 1;
	bool fRowsStale = false;
	bigtime_t fLastRebuild = 0;
	bigtime_t fRebuildCost = 0;
	size_t fShownCount = (size_t)-1;
	int fLabelFilter = LabelledFiles::kAllLabels;
	int32 fVolumeFilter = LabelledFiles::kAllVolumes;

	ChoiceField* fLabelField = nullptr;
	ChoiceField* fVolumeField = nullptr;
	BButton* fShowButton = nullptr;
	BButton* fOpenButton = nullptr;
	BColumnListView* fList = nullptr;
	BView* fScanPanel = nullptr;
	BStringView* fScanText = nullptr;
	ScanProgress* fProgress = nullptr;
	BButton* fCancelButton = nullptr;
	BStringView* fStatus = nullptr;
	BStringView* fHint = nullptr;
};
