// VolumeIndexLooper: the worker of one volume row. It waits on its own
// thread and, for every 'strt' the window posts it, rewrites the META:label
// attribute of each labelled file of the volume unchanged, so that the
// volume's fresh label index takes them in.
//
// Threads:
// - Owned by its row in VolumeIndexWindow. The window thread creates it,
//   calls Run, posts 'strt' and, when the row goes, locks and quits it
//   (which waits for a pass in progress, since the looper holds its own lock
//   while it handles a message).
// - Start runs on the looper thread only. It reports to the window by
//   posting; a post never waits (a full window queue fails at once), so the
//   window may wait for this looper's lock without the two waiting on each
//   other.
// - Count reports are merged: at most one waits in the window's queue at a
//   time, carrying in "count" how many files were rewritten since the last
//   one, so a pass never fills the window's queue and the display's input
//   always finds room there. The window says it has taken a report with
//   ReportTaken; the files rewritten meanwhile go with the next report, and
//   what is left at the end with the end-of-pass message.
// - fIndexing is written by the looper thread and read by the window thread
//   (IsRunning); fCancelled and fReporting are written by the window thread
//   and read by the looper thread; fReportPending is set by the looper
//   thread and cleared by the window thread. All four are atomic;
//   fUnreported is the looper thread's alone; nothing else is shared.
#pragma once

#include <atomic>

#include <EntryRef.h>
#include <Looper.h>
#include <Messenger.h>

class VolumeIndexWindow;

class VolumeIndexLooper : public BLooper {
public:
	VolumeIndexLooper(int32 device, VolumeIndexWindow* window);
	// Reports go to `reports` instead of a window (tests, benchmarks).
	VolumeIndexLooper(int32 device, const BMessenger& reports);
	virtual ~VolumeIndexLooper();

	void MessageReceived(BMessage* message) override;

	// One pass over the volume; returns when it is over.
	void Start();
	bool IsRunning() const { return fIndexing.load(); }
	// Asks a pass in progress to end after the file it is at (the volume has
	// gone, so there is nothing left worth rewriting). Any thread.
	void Cancel() { fCancelled.store(true); }
	// Said by the window before it waits for this looper's lock: from now
	// on nothing is waited for on the window's behalf. Any thread.
	void StopReporting() { fReporting.store(false); }
	// Said by the window when it takes a count report: the next one may be
	// posted. Any thread.
	void ReportTaken() { fReportPending.store(false); }

	void error_check(const char* text, status_t status);

private:
	// Rewrites the label of one entry; true when a report is due.
	bool RewriteLabel(const entry_ref& ref);
	// Counts one rewritten file and posts a count report unless one is
	// still waiting in the window's queue.
	void Report();

	int32 fDevice;
	// Addressed to the window (the messenger is all this looper keeps of
	// it); a messenger stays safe to post to after its looper has gone.
	BMessenger fReports;
	std::atomic<bool> fIndexing;
	std::atomic<bool> fCancelled;
	std::atomic<bool> fReporting;
	std::atomic<bool> fReportPending;
	int32 fUnreported;
};
