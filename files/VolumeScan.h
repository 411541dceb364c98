// VolumeScan: finds the labelled files of one volume on a thread of its
// own and posts them to the window in batches (kMsgScanBatch), with
// progress (kMsgScanProgress) and a last kMsgScanDone.
//
// Two ways: with the label index, the scan makes the live queries (their
// reports go to the window), reads the results of the first (each checked
// against the file and its label read), says it is done and then fetches
// the others, which only stay live; without one, it walks the volume from its mount point,
// never crossing into other mounts, and reads each file's label. A walk
// reports its progress against the volume's count of inodes in use.
// Fetching a query costs tens of milliseconds on a large index, so none is
// fetched on the window's thread, and the first rows come before the other
// queries are fetched.
//
// Threads: the window's thread makes, cancels and deletes the scan; the
// scan's thread only reads files, makes the queries and posts. The queries
// are used by the scan's thread alone and then by nobody until the scan is
// deleted (after its thread has ended), which deletes them on the window's
// thread; until then they stay live. A full window queue makes the scan
// wait and try again, checking for a cancel meanwhile, so deleting a scan
// never waits on a window that waits on the scan.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <Messenger.h>
#include <SupportDefs.h>

class BMessage;
class BQuery;

class VolumeScan {
public:
	// With `predicates`: makes a live query of each for the window, reads
	// the first one's results and keeps the others live. Without: walks
	// `mountPoint`.
	VolumeScan(int32 device, int64 scanId, const std::string& mountPoint,
		const std::vector<std::string>& predicates, BMessenger window);
	// Cancels and waits for the thread.
	~VolumeScan();

	void Start();
	void Cancel() { fCancelled.store(true); }
	bool Walks() const { return fPredicates.empty(); }
	int64 ScanId() const { return fScanId; }

	// The label of the file at `path`, read the way the platform reads
	// attributes; false when it has none (or it can't be read).
	static bool ReadLabel(const char* path, std::string* label);

	VolumeScan(const VolumeScan&) = delete;
	VolumeScan& operator=(const VolumeScan&) = delete;

private:
	void Run();
	void ReadQueries();
	// Posts what is left of the batch, the last progress and kMsgScanDone.
	void Finish();
	std::unique_ptr<BQuery> LiveQuery(const std::string& predicate);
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
	std::vector<std::string> fPredicates;
	std::vector<std::unique_ptr<BQuery>> fQueries;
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
