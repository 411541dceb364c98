// VolumeScan: finds the labelled files of one volume on a thread of its
// own and posts them to the window in batches (kMsgScanBatch), with
// progress (kMsgScanProgress) and a last kMsgScanDone.
//
// Two ways: with the label index, the window fetches the live query and
// hands it over, and the scan reads its results (each checked against the
// file and its label read); without one, the scan walks the volume from its
// mount point, never crossing into other mounts, and reads each file's
// label. A walk reports its progress against the volume's count of inodes
// in use.
//
// Threads: the window's thread makes, cancels and deletes the scan; the
// scan's thread only reads files and posts. The query handed over is used
// by the scan's thread alone until the scan is deleted (after its thread
// has ended), which deletes it on the window's thread. A full window queue
// makes the scan wait and try again, checking for a cancel meanwhile, so
// deleting a scan never waits on a window that waits on the scan.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <Messenger.h>
#include <SupportDefs.h>

class BMessage;
class BQuery;

class VolumeScan {
public:
	// With `query` (fetched, live): reads its results. Without: walks
	// `mountPoint`.
	VolumeScan(int32 device, int64 scanId, const std::string& mountPoint,
		std::unique_ptr<BQuery> query, BMessenger window);
	// Cancels and waits for the thread.
	~VolumeScan();

	void Start();
	void Cancel() { fCancelled.store(true); }
	bool Walks() const { return fQuery == nullptr; }
	int64 ScanId() const { return fScanId; }

	// The label of the file at `path`, read the way the platform reads
	// attributes; false when it has none (or it can't be read).
	static bool ReadLabel(const char* path, std::string* label);

	VolumeScan(const VolumeScan&) = delete;
	VolumeScan& operator=(const VolumeScan&) = delete;

private:
	void Run();
	void ReadQuery();
	void Walk();
	void AddFile(int64 node, const std::string& folder, const std::string& name,
		const std::string& label);
	void FlushBatch();
	void Progress(bool force);
	// Posts, waiting while the window's queue is full; false once cancelled
	// or when the window has gone.
	bool Post(BMessage* message);

	int32 fDevice;
	int64 fScanId;
	std::string fMountPoint;
	std::unique_ptr<BQuery> fQuery;
	BMessenger fWindow;
	std::atomic<bool> fCancelled;
	std::thread fThread;

	// Used by the scan's thread only.
	std::unique_ptr<BMessage> fBatch;
	int32 fInBatch = 0;
	int64 fDone = 0;
	int64 fTotal = 0;
	bigtime_t fLastProgress = 0;
	status_t fStatus = B_OK;
};
