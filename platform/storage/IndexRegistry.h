// Internal: where each volume's indexes live and the process's view of
// which attributes are indexed where.
//
// The databases are per user, under $XDG_DATA_HOME/huemark-platform/indexes:
//   <key>.catalog       names and types of the volume's indexes (a hint kept
//                       beside the database so a write to an unindexed
//                       attribute never opens SQLite)
//   db/<key>.sqlite     the indexes themselves (IndexStore)
//   db/<key>.notify     written after every committed change, so watchers
//                       wake only when the change is visible
//   generation          a counter, mapped shared by every process, raised
//                       after each catalog change; a write compares it
//                       instead of asking the kernel whether a catalog
//                       changed, and polls the mount table at most every
//                       few milliseconds
// The key names the file system, not the place it is mounted at: type,
// statfs f_fsid (from the UUID on disk file systems, random per mount on
// tmpfs) and the root directory's birth time. A disk volume finds its index
// again after a reboot or on another device node; a tmpfs mounted anew
// gets a new key and never inherits the last one's index.
//
// Threads: all members run under fLock, from any thread. The hooks are
// called by BNode on whatever thread writes attributes.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <FileDescriptor.h>
#include <FsInfo.h>
#include <IndexHooks.h>
#include <SupportDefs.h>

#include "IndexStore.h"
#include "MountTable.h"

namespace platform {

struct VolumeIndexFiles {
	MountEntry mount;
	std::string key;
	std::string database;
	std::string notify;
};

class IndexRegistry {
public:
	static IndexRegistry& Shared();

	status_t NoteWritten(const NodeLocation& where, const char* attribute, type_code type,
		const void* data, size_t size);
	status_t NoteRemoved(const NodeLocation& where, const char* attribute);
	// The node's entries leave every index of its volume.
	status_t NoteEntryRemoved(const NodeLocation& where);
	// The node's entries follow it from the absolute path `from` to
	// `where` (and for a directory, the entries below it).
	status_t NoteEntryMoved(const char* from, const NodeLocation& where);

	// Write batches (IndexWriteBatch.h): from Begin to End the refreshes of
	// the volume's indexes share transactions, kBatchWrites to a commit;
	// live queries are told after each commit. Nested batches count.
	status_t BeginWriteBatch(int32 device);
	status_t EndWriteBatch(int32 device);
	// Commits the batch's transaction once it has held the write lock for
	// kBatchAge, so writers elsewhere wait no longer than that.
	void TickWriteBatch(int32 device);

	status_t CreateIndex(int32 device, const char* name, uint32 type, uint32 flags);
	status_t RemoveIndex(int32 device, const char* name);
	status_t StatIndex(int32 device, const char* name, index_info* info);

	// The files of a volume's indexes, for queries that open their own
	// connection. B_DEVICE_NOT_FOUND when no volume has that id.
	status_t FilesFor(int32 device, VolumeIndexFiles* files);

	// The key of a mounted file system (see above).
	static status_t KeyFor(const MountEntry& mount, std::string* key);
	// The directory that holds every volume's index files.
	static status_t IndexDirectory(std::string* path);

private:
	struct VolumeState {
		bool isVolume = false;
		VolumeIndexFiles files;
		std::string catalogPath;
		bool catalogLoaded = false;
		std::map<std::string, uint32> catalog;
		std::unique_ptr<IndexStore> store;
		int notifyFd = -1;
		int batchDepth = 0;     // open write batches
		int batchWrites = 0;    // refreshes since the batch's last commit
		bool notifyDue = false;  // and whether live queries wait for them
		bigtime_t batchSince = 0;  // when the batch's first uncommitted refresh came
	};

	IndexRegistry();
	~IndexRegistry();

	status_t Start();
	// Drops what a mount or catalog change made stale. `throttled` (the
	// attribute-write path) polls the mount table at most every few
	// milliseconds; catalog changes are always seen.
	void Revalidate(bool throttled = false);
	void MapGeneration();
	void RaiseGeneration();
	VolumeState* StateFor(int32 device);
	// With fLock held: starts the registry, drops stale state and finds the
	// device's volume; B_DEVICE_NOT_FOUND when the device is no volume.
	status_t VolumeFor(int32 device, VolumeState** state);
	void LoadCatalog(VolumeState* state);
	status_t WriteCatalog(VolumeState* state);
	status_t OpenStore(VolumeState* state, bool create);
	void Notify(VolumeState* state);
	// After a committed change, or inside a batch after a change that its
	// commit will make visible (committing every kBatchWrites). A refresh
	// that changed nothing (`changed` false) tells no live query, but in a
	// batch still counts toward its commit, whose transaction holds the
	// write lock from its first refresh.
	void Changed(VolumeState* state, bool changed = true);
	// Commits the batch's transaction and tells live queries.
	void FlushBatch(VolumeState* state);
	void DropStates();
	// Whether fDirectory's modification time moved since the last call.
	bool DirectoryChanged();
	status_t Note(const NodeLocation& where, const char* attribute, bool written, type_code type,
		const void* data, size_t size);
	status_t IndexedVolumeFor(const NodeLocation& where, VolumeState** state);
	static status_t EntryFor(const NodeLocation& where, IndexEntry* entry);
	static MountPlace PlaceOf(const VolumeIndexFiles& files);

	std::mutex fLock;
	status_t fStatus;
	std::string fDirectory;
	FileDescriptor fMountFd;    // /proc/self/mountinfo, polled for changes
	// fDirectory's modification time when last looked at: a catalog is
	// replaced by a rename, which changes it. No inotify watch: a process
	// holding one cannot end before the kernel has destroyed the watch,
	// which waits for a grace period (milliseconds on an idle machine,
	// seconds on a loaded one), and every labelling run ends its process.
	struct timespec fDirectoryTime = {};
	uint64* fGeneration;       // shared mapping of the generation file, or NULL
	uint64 fSeenGeneration;
	bigtime_t fLastPoll;
	std::map<int32, VolumeState> fStates;
};

}  // namespace platform
