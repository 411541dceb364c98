// Internal: the attribute indexes of one volume, kept in an SQLite database
// of the user's (see IndexRegistry for where and under which key). The
// database is the truth about which indexes exist; the entries are keyed by
// node, and every change is also appended to a change log whose sequence
// numbers let live queries in any process catch up after a notification.
//
// Threads: one IndexStore (one connection) is used by one thread at a time;
// the owner serialises. Several processes share the database file: writes
// take SQLite's write lock up front (BEGIN IMMEDIATE) and wait for it, so
// concurrent writers queue instead of failing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <FsInfo.h>
#include <SupportDefs.h>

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
	bool IsOpen() const { return fDatabase != nullptr; }

	status_t Create(const char* name, uint32 type, uint32 flags);
	status_t Remove(const char* name);
	status_t Stat(const char* name, index_info* info);
	status_t Find(const char* name, IndexDefinition* definition);
	status_t List(std::vector<IndexDefinition>* indexes);

	// Records that `attribute` of the node now holds `value` of `type` (a
	// value of another type than the index's leaves the index). Returns
	// B_OK also when there is no index of that name.
	status_t NoteWritten(const char* attribute, uint32 type, const IndexEntry& entry);
	status_t NoteRemoved(const char* attribute, const IndexEntry& entry);

	// All entries of an index, and the change sequence they are current at.
	status_t Scan(int64 indexId, std::vector<IndexEntry>* entries, int64* sequence);
	// Changes of an index after `sequence`, oldest first. `examined`, when
	// given, gets the last sequence number read, of whichever index: the
	// changes of this index up to it are all in `changes`. `pruned`, when
	// given, tells whether changes after `sequence` were pruned before they
	// could be read: sequence numbers leave no gaps but by pruning.
	status_t ChangesSince(int64 indexId, int64 sequence, std::vector<IndexChange>* changes,
		int64* examined = nullptr, bool* pruned = nullptr);
	status_t LastSequence(int64* sequence);

	IndexStore(const IndexStore&) = delete;
	IndexStore& operator=(const IndexStore&) = delete;

private:
	// A function run in one write transaction, retried while another
	// process holds the database.
	template <typename Body>
	status_t WriteTransaction(Body body);
	static int WaitWhileBusy(void* context, int attempts);
	status_t Exec(const char* sql);
	// Runs one statement without bindings from the statement cache.
	status_t Step(const char* sql);
	// The index named `attribute` and the node's current entry in it, in
	// one lookup. B_ENTRY_NOT_FOUND when there is no such index.
	status_t FindEntry(const char* attribute, int64 node, IndexDefinition* definition,
		bool* hadOld, std::string* oldValue);
	sqlite3_stmt* Prepare(const char* sql);
	// Inside a write transaction: deletes the node's entry of the index and
	// logs that it left the index (it held `oldValue`).
	status_t DropEntry(int64 indexId, const IndexEntry& entry, const std::string& oldValue);
	status_t RecordChange(int64 indexId, const IndexEntry& entry, bool hadOld,
		const std::string& oldValue, bool hasNew, const std::string& newValue);
	void Close();

	sqlite3* fDatabase;
	std::map<const char*, sqlite3_stmt*> fStatements;  // keyed by the SQL literal
	uint32 fWrites;
	bigtime_t fBusySince;  // when the current wait for another process began
};

// The SQLite result code as a status.
status_t status_from_sqlite(int code);

}  // namespace platform
