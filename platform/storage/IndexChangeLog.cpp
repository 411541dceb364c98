// The change log of a volume's indexes: every change appended with a
// sequence number, and read back by the live queries of any process from
// the last number they saw.
#include "IndexStore.h"

#include <ctime>

#include <sqlite3.h>

#include "SqliteCalls.h"

namespace platform {

status_t IndexStore::RecordChange(int64 indexId, const IndexEntry& entry, bool hadOld,
	const std::string& oldValue, bool hasNew, const std::string& newValue)
{
	sqlite3_stmt* insert = fDatabase.Prepare(
		"INSERT INTO changes(idx, node, directory, name, dir_path, had_old, old, has_new, new, at)"
		" VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
	if (insert == nullptr)
		return fDatabase.Error();
	int64 now = static_cast<int64>(time(nullptr));
	sqlite().bind_int64(insert, 1, indexId);
	sqlite().bind_int64(insert, 2, entry.node);
	sqlite().bind_int64(insert, 3, entry.directory);
	sqlite_bind_text(insert, 4, entry.name);
	sqlite_bind_text(insert, 5, entry.directoryPath);
	sqlite().bind_int(insert, 6, hadOld ? 1 : 0);
	if (hadOld)
		sqlite_bind_bytes(insert, 7, oldValue);
	sqlite().bind_int(insert, 8, hasNew ? 1 : 0);
	if (hasNew)
		sqlite_bind_bytes(insert, 9, newValue);
	sqlite().bind_int64(insert, 10, now);
	status_t status = sqlite_run(insert);
	if (status != B_OK)
		return status;
	PruneChangeLog(now);
	return B_OK;
}

status_t IndexStore::LastSequence(int64* sequence)
{
	// Databases whose log has AUTOINCREMENT count in sqlite_sequence (which
	// the indexes table makes exist in every database), the others by rowid.
	sqlite3_stmt* select = fDatabase.Prepare(
		"SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'changes'), 0),"
		" coalesce((SELECT max(seq) FROM changes), 0))");
	if (select == nullptr)
		return fDatabase.Error();
	int code = sqlite().step(select);
	*sequence = code == SQLITE_ROW ? sqlite().column_int64(select, 0) : 0;
	sqlite().reset(select);
	return code == SQLITE_ROW ? B_OK : status_from_sqlite(code);
}

status_t IndexStore::ChangesSince(int64 indexId, int64 sequence,
	std::vector<IndexChange>* changes, int64* examined, bool* pruned)
{
	changes->clear();
	// The whole log after `sequence`, by rowid, other indexes' rows skipped:
	// reporting how far the log was read lets a reader whose index changes
	// seldom step over the others' rows instead of reading them again on
	// every wake-up.
	sqlite3_stmt* select = fDatabase.Prepare(
		"SELECT seq, idx, node, directory, name, dir_path, had_old, old, has_new, new"
		" FROM changes WHERE seq > ? ORDER BY seq");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(select, 1, sequence);
	int64 last = sequence;
	int code;
	bool first = true;
	if (pruned != nullptr)
		*pruned = false;
	while ((code = sqlite().step(select)) == SQLITE_ROW) {
		last = sqlite().column_int64(select, 0);
		// A row is numbered one past the newest, and only pruning deletes
		// rows (never the newest), so a first row further on means rows
		// this reader never saw are gone.
		if (first && pruned != nullptr)
			*pruned = last > sequence + 1;
		first = false;
		if (sqlite().column_int64(select, 1) != indexId)
			continue;
		IndexChange change;
		change.sequence = last;
		change.entry.node = sqlite().column_int64(select, 2);
		change.entry.directory = sqlite().column_int64(select, 3);
		change.entry.name = sqlite_column_text(select, 4);
		change.entry.directoryPath = sqlite_column_text(select, 5);
		change.hadOld = sqlite().column_int(select, 6) != 0;
		change.oldValue = sqlite_column_bytes(select, 7);
		change.hasNew = sqlite().column_int(select, 8) != 0;
		change.newValue = sqlite_column_bytes(select, 9);
		changes->push_back(std::move(change));
	}
	sqlite().reset(select);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	if (examined != nullptr)
		*examined = last;
	return B_OK;
}

}  // namespace platform
