// IndexCounter: how many files of a volume carry an indexed attribute (with
// the index's type), exact and without touching each of them. While a
// directory watcher keeps the index in line with the files, the count is a
// COUNT over the index after the events queued so far are applied; when no
// watcher can run (no inotify, the watch limit reached) or while the
// watcher's verification pass is still running, every result is checked
// against the file as a query does. docs/ARCHITECTURE.md, "The label count",
// gives the design and why the count is exact.
//
// Threads: the counter owns one thread of its own, the watcher. Count,
// WaitUntilWatching and the state getters may be called from any thread;
// fLock guards the watch, the index connection and the trust state, which
// the watcher thread and the callers share. The owner constructs and
// destroys the counter (the destructor stops and joins the watcher).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <FileDescriptor.h>
#include <SupportDefs.h>

#include "DirectoryWatch.h"
#include "IndexRegistry.h"
#include "IndexStore.h"

namespace platform {

class IndexCounter {
public:
	// Counts the files of volume `device` holding `attribute`. The watch is
	// made here (so events from now on are kept) and the watcher's
	// verification pass starts at once on its own thread.
	IndexCounter(int32 device, const char* attribute);
	~IndexCounter();

	// The number of files holding the attribute with the index's type; 0
	// when the volume has no such index.
	status_t Count(int64* count);

	// Whether the next count comes from the watched index.
	bool IsWatching();
	// Waits until the watcher trusts the index, or until no watcher can
	// run, for at most `timeout` µs; whether it is watching.
	bool WaitUntilWatching(bigtime_t timeout);
	// Whether a watcher can run at all (false: every count verifies).
	bool CanWatch();
	// How many times the kernel's event queue overflowed (each sends the
	// watcher through its whole verification pass again).
	int64 Overflows();

	IndexCounter(const IndexCounter&) = delete;
	IndexCounter& operator=(const IndexCounter&) = delete;

private:
	using Hold = std::unique_lock<std::mutex>;

	void Run();
	// Locked. Looks the volume's mount and index files up, once.
	bool FindVolume();
	// Locked. Opens the index connection if needed and looks the index up;
	// false when there is no such index.
	bool FindIndex(IndexDefinition* index);
	// Locked, releasing the lock between directories and slices: arms the
	// watch on every directory before reading it, reconciles every
	// labelled entry found, then checks every entry of the index.
	void Pass(Hold& hold);
	void PassSteps(Hold& hold);
	// Locked. Adds the watch on `directory`, then reads it: reconciles its
	// labelled entries and pushes its subdirectories onto `pending`.
	status_t WalkOne(const std::string& directory, std::vector<std::string>* pending);
	// Locked. Walks the tree below `top` whole (a directory that turned up).
	status_t WalkTree(const std::string& top);
	// Locked. Checks one slice of index entries after `*after` (from the
	// first without it); false at the end.
	bool SweepSlice(std::optional<int64>* after);
	// Locked. Applies every queued event; an overflow ends trust.
	void ApplyPending();
	void Apply(const DirectoryEvent& event);
	// Locked. The path's entry in line with the file there (`there` its
	// lstat, or nullptr when nothing is there).
	void ReconcilePath(const std::string& directory, int64 directoryInode,
		const std::string& name, const struct stat* there);
	// Locked. No watcher can run from now on.
	void GiveUp();
	void NotifyIfChanged();
	// Every result checked against its file, as a query does.
	status_t VerifiedCount(int64* count);
	void Wake();

	const int32 fDevice;
	const std::string fAttribute;
	const std::string fXattrName;
	std::string fPredicate;
	FileDescriptor fWakeFd;  // an eventfd that breaks the watcher's wait

	std::mutex fLock;
	std::condition_variable fTrustChanged;
	// Guarded by fLock.
	FileDescriptor fNotifyFd;  // the volume's notify file, for live queries
	VolumeIndexFiles fFiles;
	dev_t fLinuxDevice;
	bool fHaveFiles;
	IndexStore fStore;
	DirectoryWatch fWatch;
	IndexDefinition fIndex;
	bool fTrusted;
	bool fNeedPass;
	bool fCanWatch;
	bool fPassing;  // the watcher thread is in a pass
	bool fStop;
	bool fChanged;  // the index was written since live queries were told
	int64 fOverflows;

	std::thread fThread;
};

}  // namespace platform
