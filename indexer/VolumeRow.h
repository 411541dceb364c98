// VolumeRow: the indexer window's record of one listed volume. It holds the
// row's controls (check box, count, Show and Reindex buttons, the barber
// pole that takes the Reindex button's place during a pass), the counter
// that counts its labelled files (a watcher of its own keeps the volume's
// index trustworthy), the query that keeps the count live, and the volume's
// reindex looper.
//
// Threads: owned by VolumeIndexWindow and used only on the window's thread
// (or by a thread holding the window's lock). The looper has a thread of
// its own; the row only starts it, posts to it and finally quits it. So has
// the counter's watcher, which the counter starts and joins itself.
#pragma once

#include <string>
#include <vector>

#include <FsInfo.h>
#include <SupportDefs.h>

class BarberPole;
class BButton;
class BCheckBox;
class BMessenger;
class BQuery;
class BStringView;
class BView;
class VolumeIndexLooper;
namespace platform {
class IndexCounter;
}

struct VolumeRow {
	// The band of row k spans from 25k to 25k + 25 in the list view.
	static constexpr int32 kHeight = 25;

	fs_info info;
	BCheckBox* checkBox;
	int64 labeledCount;
	BQuery* query;
	platform::IndexCounter* counter;
	BMessenger* messenger;
	BStringView* countView;
	BButton* showButton;
	VolumeIndexLooper* looper;
	BarberPole* barberPole;
	BButton* reindexButton;

	explicit VolumeRow(const fs_info& volume);
	// Deletes whatever is still owned; the window detaches and disposes of
	// the members in its own order first (see VolumeIndexWindow).
	~VolumeRow();
	VolumeRow(const VolumeRow&) = delete;
	VolumeRow& operator=(const VolumeRow&) = delete;

	int32 Device() const { return static_cast<int32>(info.dev); }

	// Sets the count and shows it as "<n> labeled files".
	void SetCount(int64 count);
	// How many files of the volume carry a label, exactly (the counter is
	// made on the first call and its watcher runs from then on).
	int64 CountLabeled();
	// Re-arms `query` as a live query reporting to `target` and fetches it;
	// returns the status of setting the target.
	status_t ArmLiveQuery(const BMessenger& target);
	// Moves every control of the row, attached or not, by `dy`.
	void MoveBy(float dy);
	// The Reindex button's place goes to the running barber pole, and back.
	void StartPole(BView* list);
	void StopPole(BView* list);
};

// "<n> labeled files", the text of a row's count view.
void format_labeled_count(int64 count, char* buffer, size_t size);

// What a row's check box reads: the volume's name (its file system label,
// else the mount point's last component). Rows whose names are the same get
// the end of their mount point's folder after the name, "tmpfs (run)",
// as many folders as tell them apart, shortened from the left with "…" so
// it fits `room` pixels of `font`; the row's frames stay as they are.
class BFont;
std::string volume_row_title(const std::string& name, const std::string& place, const BFont& font,
	float room);
// Gives every row's check box its title; called whenever a row comes or
// goes, since a name may become shared or unique.
void title_volume_rows(const std::vector<VolumeRow*>& rows);
