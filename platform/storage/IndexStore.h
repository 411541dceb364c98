// Internal: the attribute indexes of one volume, kept in an SQLite database
// of the user's (see IndexRegistry for where and under which key). The
// database is the truth about which indexes exist; the entries are keyed by
// node, and every change is also appended to a change log whose sequence
// numbers let live queries in any process catch up after a notification.
//
// Its jobs live in one file each: IndexStore.cpp (opening, the indexes
// themselves), IndexSchema.cpp (tables and their migration),
// IndexEntries.cpp (entries read and written), IndexChangeLog.cpp (the log
// and its reading), IndexPruning.cpp (the log's pruning), IndexMoves.cpp
// (entries following their files). All speak SQLite through SqliteDatabase.
//
// Threads: one IndexStore (one connection) is used by one thread at a time;
// the owner serialises. Several processes share the database file: writes
// take SQLite's write lock up front (BEGIN IMMEDIATE) and wait for it, so
// concurrent writers queue instead of failing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <FsInfo.h>
#include <SupportDefs.h>

#include "SqliteDatabase.h"

namespace platform {

struct IndexEntry {
	int64 node = -1;
	int64 directory = -1;
	std::string name;
	std::string directoryPath;
	std::string value;
};

struct IndexChange {
	int64 sequence = 0;
	IndexEntry entry;
	bool hadOld = false;
	std::string oldValue;
	bool hasNew = false;
	std::string newValue;
};

// An attribute as a file holds it: whether it is there, its type and bytes.
struct AttributeValue {
	bool present = false;
	uint32 type = 0;
	std::string bytes;
};

// Reads the attribute an index entry is kept for, as the file holds it now.
using AttributeReader = std::function<status_t(AttributeValue*)>;

// Where a volume's entries were written: the mount point and which
// directory of the file system is mounted there ("/" unless a bind mount
// of a subdirectory is what the volume is seen through).
struct MountPlace {
	std::string point;
	std::string root;
	bool operator==(const MountPlace& other) const
	{
		return point == other.point && root == other.root;
	}
};

struct IndexDefinition {
	int64 id = -1;
	std::string name;
	uint32 type = 0;
	uint32 flags = 0;
};

class IndexStore {
public:
	IndexStore();
	~IndexStore();

	// Opens the database at `path`; with `create`, makes it (and its tables)
	// when missing, else B_ENTRY_NOT_FOUND.
	status_t Open(const std::string& path, bool create);
	bool IsOpen() const { return fDatabase.IsOpen(); }

	status_t Create(const char* name, uint32 type, uint32 flags);
	status_t Remove(const char* name);
	status_t Stat(const char* name, index_info* info);
	status_t Find(const char* name, IndexDefinition* definition);
	status_t List(std::vector<IndexDefinition>* indexes);

	// Brings the node's entry in the index named `attribute` in line with
	// the attribute as `current` reads it from the file, called once the
	// transaction holds the write lock: the entry holds the value when it
	// is there with the index's type and is gone otherwise. Since every
	// writer of an attribute refreshes after its write, the last refresh
	// to commit reads the last write (docs/ARCHITECTURE.md, "The index
	// store"). Returns B_OK also when there is no index of that name.
	// An entry that already holds that value at that place is left as it
	// is, with nothing logged (a reindex rewrites labels unchanged, and no
	// live query could tell); `changed`, when given, says whether the
	// entry or the log changed.
	status_t Refresh(const char* attribute, const IndexEntry& entry,
		const AttributeReader& current, bool* changed = nullptr);
	// The node's entry leaves the index named `attribute`: the node is
	// gone.
	status_t NoteRemoved(const char* attribute, const IndexEntry& entry);

	// EntriesAfter read in one transaction with the index's changes logged
	// after `*sequence` (into `changes`; `*sequence` then the last number
	// read and `pruned` as for ChangesSince), so every change behind the
	// slice's entries is among them. With `*sequence` < 0 no change is read
	// and `*sequence` gets the sequence the slice is current at.
	status_t ScanSlice(int64 indexId, std::optional<int64> afterNode, int32 limit,
		std::vector<IndexEntry>* entries, int64* sequence, std::vector<IndexChange>* changes,
		bool* pruned);
	// Changes of an index after `sequence`, oldest first. `examined`, when
	// given, gets the last sequence number read, of whichever index: the
	// changes of this index up to it are all in `changes`. `pruned`, when
	// given, tells whether changes after `sequence` were pruned before they
	// could be read: sequence numbers leave no gaps but by pruning.
	status_t ChangesSince(int64 indexId, int64 sequence, std::vector<IndexChange>* changes,
		int64* examined = nullptr, bool* pruned = nullptr);
	status_t LastSequence(int64* sequence);

	// The node's entries now live at `to` (node, directory inode, name,
	// directory path); an entry of another node there was replaced by the
	// move. For a directory, the entries below its old path `from` move
	// along.
	status_t NoteMoved(const std::string& from, const IndexEntry& to, bool isDirectory);
	// Rewrites the entries to where the volume is mounted now, when that is
	// not where they were written, and records the place. Cheap when
	// nothing moved: one read of the recorded place.
	status_t FollowMount(const MountPlace& current);

	// Write batches (SqliteDatabase): the writes from BeginBatch on share
	// transactions, each committed by CommitBatch, until EndBatch.
	void BeginBatch() { fDatabase.BeginBatch(); }
	status_t CommitBatch() { return fDatabase.CommitBatch(); }
	status_t EndBatch() { return fDatabase.EndBatch(); }
	bool InBatch() const { return fDatabase.InBatch(); }

	// For IndexCounter, which keeps an index in line with the files while
	// it watches their directories (IndexReconcile.cpp).
	//
	// Makes sure entries can be found by their path (dir_path, name); a
	// database made before the lookup existed gets it here.
	status_t AddPathLookup();
	// Brings what the index holds for the path of `entry` (directory path,
	// name) in line with the file there now: entries of other nodes at
	// that path leave; `entry.node` (the node at the path now, or -1 when
	// nothing is there) gets the value `current` reads, or leaves when it
	// holds none of the index's type. Nothing is written when the index
	// already agrees. `current` runs inside the write transaction.
	// `*changed` tells whether anything was written. B_ENTRY_NOT_FOUND
	// when the index is no more.
	status_t Reconcile(const IndexDefinition& index, const IndexEntry& entry,
		const AttributeReader& current, bool* changed);
	// Read only: whether the index already holds for the path of `entry`
	// exactly what Reconcile would leave there, the node's entry holding
	// `value` when `present`, none otherwise, and no other node's entry.
	status_t Agrees(int64 indexId, const IndexEntry& entry, bool present,
		const std::string& value, bool* agrees);
	// The path `directoryPath`/`name` is gone: its entry leaves, and the
	// entries below it (it was a directory).
	status_t DropPath(int64 indexId, const std::string& directoryPath, const std::string& name,
		bool* changed);
	// Up to `limit` entries of the index whose node is above `afterNode`
	// (from the first without it: inode numbers past 2^63 are kept
	// negative), in node order: the whole index read in slices, never held
	// at once.
	status_t EntriesAfter(int64 indexId, std::optional<int64> afterNode, int limit,
		std::vector<IndexEntry>* entries);
	// How many entries the index holds.
	status_t Count(int64 indexId, int64* count);

	IndexStore(const IndexStore&) = delete;
	IndexStore& operator=(const IndexStore&) = delete;

private:
	// An entry row of a select whose columns are node, directory, name,
	// dir_path, value.
	static IndexEntry ReadEntry(sqlite3_stmt* row);
	// The index named `attribute` and the node's current entry in it, in
	// one lookup. B_ENTRY_NOT_FOUND when there is no such index.
	// The index was written to now (its modification time, to the second).
	void Touch(int64 indexId);
	// `oldPlace`, when given, receives the entry's directory, name and
	// directory path.
	status_t FindEntry(const char* attribute, int64 node, IndexDefinition* definition,
		bool* hadOld, std::string* oldValue, IndexEntry* oldPlace = nullptr);
	// Inside a write transaction: the node's entry of the index now holds
	// `value`, and the change is logged.
	status_t PutEntry(const IndexDefinition& index, const IndexEntry& entry, bool hadOld,
		const std::string& oldValue, const std::string& value);
	// Inside a write transaction: deletes the node's entry of the index and
	// logs that it left the index (it held `oldValue`).
	status_t DropEntry(int64 indexId, const IndexEntry& entry, const std::string& oldValue);
	status_t RecordChange(int64 indexId, const IndexEntry& entry, bool hadOld,
		const std::string& oldValue, bool hasNew, const std::string& newValue);
	// Every so many logged changes, drops the log's rows old enough that
	// every reader still alive has read them.
	void PruneChangeLog(int64 now);

	SqliteDatabase fDatabase;
	uint32 fWrites;
};

}  // namespace platform
