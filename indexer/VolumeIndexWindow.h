// VolumeIndexWindow: the indexer's only window, "Volumes". A caption, a
// scrolled list with one VolumeRow per mounted volume that supports
// attributes and queries, and a bar with "Help" and "Reindex All". It is the
// single receiver of every message of the program: mount notices, live
// query reports, its controls, and the rows' reindex loopers.
//
// Threads:
// - Created and shown by the application thread; from the first Show on,
//   every member function below runs on the window's thread, one message at
//   a time (tests may call them from a thread holding the window lock).
// - Other threads reach the window only by posting: the mount watcher, the
//   rows' live queries, the reindex loopers and the application.
// - The window takes a row looper's lock only to quit it, which waits for a
//   pass in progress; before that it tells the looper to stop waiting on the
//   window's queue, so the two never wait on each other.
#pragma once

#include <vector>

#include <Window.h>

#include "VolumeRow.h"

class BButton;
class BMessage;
class BScrollBar;
class BScrollView;
class BView;
class BVolumeRoster;

class VolumeIndexWindow : public BWindow {
public:
	VolumeIndexWindow();
	virtual ~VolumeIndexWindow();

	void MessageReceived(BMessage* message) override;
	void Quit() override;
	void FrameResized(float width, float height) override;
	void Zoom(BPoint origin, float width, float height) override;

	void Update();
	void Help();
	void Save();
	void error_check(const char* text, status_t status);

	// Volume rows and live counts.
	void InitLinks();
	void VolumeMounted(fs_info* info);
	void VolumeUnmounted(int32 device);
	void EntryCreated(int32 device);
	void EntryRemoved(int32 device);
	void Show(BMessage* message);
	using BWindow::Show;

	// The label index.
	bool HasIndexInstalled(int32 device);
	int32 InstallIndex(int32 device);
	int32 RemoveIndex(int32 device);
	void UpdateIndices(bool confirm);

	// Reindexing.
	void Reindex(BMessage* message);
	// The row's reindex looper may post its next count report.
	void ReindexReportTaken(int32 device);
	void Finish(BMessage* message);

	// The quit request the window's own close posts to the application
	// carries a mark, so the application can tell it from a request that
	// still has to close the window first.
	static bool IsClosingNotice(const BMessage* message);

	// For tests and benchmarks, with the window locked.
	int32 CountRows() const { return static_cast<int32>(rows.size()); }
	const VolumeRow* RowAt(int32 index) const;
	const VolumeRow* RowFor(int32 device) const;
	int32 LastRowTop() const { return lastRowTop; }
	int32 ListHeight() const { return listHeight; }
	BScrollBar* ListScrollBar() const { return scrollBar; }
	BView* ListView() const { return listView; }

private:
	VolumeRow* FindRow(int32 device) const;
	void DisposeRow(VolumeRow* row, bool volumeGone);
	void ShowCount(VolumeRow* row);

	BView* captionView;
	BView* listView;
	BView* buttonBar;
	BScrollView* scrollView;
	BScrollBar* scrollBar;
	BButton* helpButton;
	BButton* reindexAllButton;
	BVolumeRoster* volumeRoster;
	std::vector<VolumeRow*> rows;
	int32 lastRowTop;
	int32 listHeight;
	// Set by Quit: rows removed from now on wait for their pass to end
	// instead of cutting it short.
	bool closing;
};
