// Entries brought in line with the files by path, for the directory watcher
// of IndexCounter: one path reconciled, a path (and what was below it)
// dropped, the index read in slices and counted.
#include "IndexStore.h"

#include <sqlite3.h>

#include "IndexSchema.h"
#include "SqliteCalls.h"

namespace platform {

status_t IndexStore::AddPathLookup()
{
	return fDatabase.WriteTransaction([&]() { return IndexSchema::AddPathLookup(&fDatabase); });
}

status_t IndexStore::Reconcile(const IndexDefinition& index, const IndexEntry& entry,
	const AttributeReader& current, bool* changed)
{
	*changed = false;
	return fDatabase.WriteTransaction([&]() -> status_t {
		*changed = false;
		// An index removed meanwhile (a reindex makes it anew) gets no rows.
		sqlite3_stmt* exists = fDatabase.Prepare("SELECT 1 FROM indexes WHERE id = ?");
		if (exists == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(exists, 1, index.id);
		int found = sqlite().step(exists);
		sqlite().reset(exists);
		if (found != SQLITE_ROW)
			return found == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(found);
		// Entries of other nodes at this path are what is left of a file
		// deleted, replaced or renamed away.
		std::vector<IndexEntry> stale;
		sqlite3_stmt* atPath = fDatabase.Prepare(
			"SELECT node, directory, name, dir_path, value FROM entries"
			" INDEXED BY entries_by_path WHERE idx = ? AND dir_path = ? AND name = ?");
		if (atPath == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(atPath, 1, index.id);
		sqlite_bind_text(atPath, 2, entry.directoryPath);
		sqlite_bind_text(atPath, 3, entry.name);
		int code;
		while ((code = sqlite().step(atPath)) == SQLITE_ROW) {
			IndexEntry found = ReadEntry(atPath);
			if (found.node != entry.node)
				stale.push_back(std::move(found));
		}
		sqlite().reset(atPath);
		if (code != SQLITE_DONE)
			return status_from_sqlite(code);
		for (const IndexEntry& gone : stale) {
			status_t status = DropEntry(index.id, gone, gone.value);
			if (status != B_OK)
				return status;
			*changed = true;
		}
		if (entry.node < 0)
			return B_OK;

		sqlite3_stmt* byNode = fDatabase.Prepare(
			"SELECT node, directory, name, dir_path, value FROM entries"
			" WHERE idx = ? AND node = ?");
		if (byNode == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(byNode, 1, index.id);
		sqlite().bind_int64(byNode, 2, entry.node);
		code = sqlite().step(byNode);
		bool hadOld = code == SQLITE_ROW;
		IndexEntry old = hadOld ? ReadEntry(byNode) : IndexEntry();
		sqlite().reset(byNode);
		if (code != SQLITE_ROW && code != SQLITE_DONE)
			return status_from_sqlite(code);

		AttributeValue value;
		status_t status = current(&value);
		if (status != B_OK)
			return status;
		if (!value.present || value.type != index.type) {
			if (!hadOld)
				return B_OK;
			*changed = true;
			return DropEntry(index.id, old, old.value);
		}
		if (hadOld && old.value == value.bytes && old.name == entry.name
			&& old.directoryPath == entry.directoryPath && old.directory == entry.directory)
			return B_OK;
		*changed = true;
		return PutEntry(index, entry, hadOld, old.value, value.bytes);
	});
}

status_t IndexStore::Agrees(int64 indexId, const IndexEntry& entry, bool present,
	const std::string& value, bool* agrees)
{
	*agrees = false;
	sqlite3_stmt* atPath = fDatabase.Prepare(
		"SELECT node, directory, name, dir_path, value FROM entries"
		" INDEXED BY entries_by_path WHERE idx = ? AND dir_path = ? AND name = ?");
	if (atPath == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(atPath, 1, indexId);
	sqlite_bind_text(atPath, 2, entry.directoryPath);
	sqlite_bind_text(atPath, 3, entry.name);
	bool others = false;
	bool atPathHeld = false;
	std::string heldValue;
	int code;
	while ((code = sqlite().step(atPath)) == SQLITE_ROW) {
		if (sqlite().column_int64(atPath, 0) != entry.node) {
			others = true;
		} else {
			atPathHeld = true;
			heldValue = sqlite_column_bytes(atPath, 4);
		}
	}
	sqlite().reset(atPath);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	if (others)
		return B_OK;
	if (!present) {
		if (entry.node < 0) {
			*agrees = true;
			return B_OK;
		}
		// The node may have an entry under another path.
		sqlite3_stmt* byNode = fDatabase.Prepare(
			"SELECT 1 FROM entries WHERE idx = ? AND node = ?");
		if (byNode == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(byNode, 1, indexId);
		sqlite().bind_int64(byNode, 2, entry.node);
		code = sqlite().step(byNode);
		sqlite().reset(byNode);
		if (code != SQLITE_ROW && code != SQLITE_DONE)
			return status_from_sqlite(code);
		*agrees = code == SQLITE_DONE;
		return B_OK;
	}
	// The directory's inode is not compared: it follows from the path.
	*agrees = atPathHeld && heldValue == value;
	return B_OK;
}

status_t IndexStore::DropPath(int64 indexId, const std::string& directoryPath,
	const std::string& name, bool* changed)
{
	*changed = false;
	return fDatabase.WriteTransaction([&]() -> status_t {
		*changed = false;
		std::string path = directoryPath == "/" ? "/" + name : directoryPath + "/" + name;
		// The entry itself, and every entry whose folder is the path or
		// lies below it ('0' follows '/' in every collation of bytes). The
		// planner, left alone, scans the whole index for either.
		sqlite3_stmt* exact = fDatabase.Prepare(
			"SELECT node, directory, name, dir_path, value FROM entries"
			" INDEXED BY entries_by_path WHERE idx = ? AND dir_path = ? AND name = ?");
		sqlite3_stmt* below = fDatabase.Prepare(
			"SELECT node, directory, name, dir_path, value FROM entries"
			" INDEXED BY entries_by_path WHERE idx = ?1"
			" AND dir_path >= ?2 AND dir_path < ?2 || '0' AND (dir_path = ?2 OR dir_path >= ?2 || '/')");
		if (exact == nullptr || below == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(exact, 1, indexId);
		sqlite_bind_text(exact, 2, directoryPath);
		sqlite_bind_text(exact, 3, name);
		sqlite().bind_int64(below, 1, indexId);
		sqlite_bind_text(below, 2, path);
		std::vector<IndexEntry> gone;
		for (sqlite3_stmt* select : {exact, below}) {
			int code;
			while ((code = sqlite().step(select)) == SQLITE_ROW)
				gone.push_back(ReadEntry(select));
			sqlite().reset(select);
			if (code != SQLITE_DONE)
				return status_from_sqlite(code);
		}
		for (const IndexEntry& entry : gone) {
			status_t status = DropEntry(indexId, entry, entry.value);
			if (status != B_OK)
				return status;
			*changed = true;
		}
		return B_OK;
	});
}

status_t IndexStore::EntriesAfter(int64 indexId, std::optional<int64> afterNode, int limit,
	std::vector<IndexEntry>* entries)
{
	entries->clear();
	// The key (idx, node) gives the slice without a sort or a scan. The
	// first slice has no lower bound rather than one below every node.
	sqlite3_stmt* select = fDatabase.Prepare(afterNode.has_value()
			? "SELECT node, directory, name, dir_path, value FROM entries"
			  " WHERE idx = ?1 AND node > ?2 ORDER BY node LIMIT ?3"
			: "SELECT node, directory, name, dir_path, value FROM entries"
			  " WHERE idx = ?1 ORDER BY node LIMIT ?3");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(select, 1, indexId);
	if (afterNode.has_value())
		sqlite().bind_int64(select, 2, *afterNode);
	sqlite().bind_int(select, 3, limit);
	int code;
	while ((code = sqlite().step(select)) == SQLITE_ROW)
		entries->push_back(ReadEntry(select));
	sqlite().reset(select);
	return code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
}

status_t IndexStore::Count(int64 indexId, int64* count)
{
	sqlite3_stmt* select = fDatabase.Prepare("SELECT count(*) FROM entries WHERE idx = ?");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(select, 1, indexId);
	int code = sqlite().step(select);
	if (code == SQLITE_ROW)
		*count = sqlite().column_int64(select, 0);
	sqlite().reset(select);
	return code == SQLITE_ROW ? B_OK : status_from_sqlite(code);
}

}  // namespace platform
