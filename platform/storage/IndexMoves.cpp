// Keeping index entries at their files when entries are renamed or moved
// through the platform. Entries remember the path a value was written
// through and queries check each result at that path, so a move must carry
// the entry along: the moved node's own entries, and for a directory every
// entry below it. A file the move replaced leaves the indexes, since its
// path now names the moved node. A disk mounted elsewhere than before moves
// all its entries at once (FollowMount).
#include "IndexStore.h"

#include <vector>

#include <sqlite3.h>

#include "IndexSchema.h"
#include "SqliteCalls.h"

namespace platform {

namespace {

// Whether `path` is `from` or lies below it.
bool is_below(const std::string& path, const std::string& from)
{
	if (from == "/")
		return !path.empty() && path[0] == '/';
	return path.compare(0, from.size(), from) == 0
		&& (path.size() == from.size() || path[from.size()] == '/');
}

// `path` (at or below `from`) as it reads once `from` is called `to`.
std::string rebased(const std::string& path, const std::string& from, const std::string& to)
{
	std::string rest = path.substr(from == "/" ? 0 : from.size());
	if (rest == "/")
		rest.clear();
	if (to == "/")
		return rest.empty() ? "/" : rest;
	return to + rest;
}

// An index entry whose directory path is to change.
struct PathRow {
	int64 index;
	int64 node;
	std::string directoryPath;
};

status_t set_directory_paths(SqliteDatabase* database, const std::vector<PathRow>& rows)
{
	for (const PathRow& row : rows) {
		sqlite3_stmt* update
			= database->Prepare("UPDATE entries SET dir_path = ? WHERE idx = ? AND node = ?");
		if (update == nullptr)
			return database->Error();
		sqlite_bind_text(update, 1, row.directoryPath);
		sqlite().bind_int64(update, 2, row.index);
		sqlite().bind_int64(update, 3, row.node);
		status_t status = sqlite_run(update);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// The moved node's entries now live at the new place; an entry of another
// node at that place was replaced by the move. Both statements name the
// indexes so that SQLite can search each by key (the path lookup, the
// primary key) instead of scanning every entry; every entry's index is in
// `indexes`, since removing an index removes its entries with it.
status_t move_node(SqliteDatabase* database, const IndexEntry& to)
{
	sqlite3_stmt* replaced = database->Prepare(
		"DELETE FROM entries INDEXED BY entries_by_path WHERE idx IN (SELECT id FROM indexes)"
		" AND dir_path = ? AND name = ? AND node != ?");
	if (replaced == nullptr)
		return database->Error();
	sqlite_bind_text(replaced, 1, to.directoryPath);
	sqlite_bind_text(replaced, 2, to.name);
	sqlite().bind_int64(replaced, 3, to.node);
	status_t status = sqlite_run(replaced);
	if (status != B_OK)
		return status;

	sqlite3_stmt* moved = database->Prepare(
		"UPDATE entries SET directory = ?, name = ?, dir_path = ?"
		" WHERE idx IN (SELECT id FROM indexes) AND node = ?");
	if (moved == nullptr)
		return database->Error();
	sqlite().bind_int64(moved, 1, to.directory);
	sqlite_bind_text(moved, 2, to.name);
	sqlite_bind_text(moved, 3, to.directoryPath);
	sqlite().bind_int64(moved, 4, to.node);
	return sqlite_run(moved);
}

// Entries below a moved directory keep their directory inodes; only the
// path prefix changes. Paths are bytes, not necessarily UTF-8, so the
// prefix is cut here rather than with SQLite's character-counting substr.
status_t move_below(SqliteDatabase* database, const std::string& from, const std::string& to)
{
	// Under the binary collation, `from` and the paths below it sort
	// between "from" and "from0" ('0' follows '/'); the range also holds
	// siblings such as "from.old", which is_below leaves out. One range per
	// index lets the path lookup find the rows.
	sqlite3_stmt* below = database->Prepare(
		from == "/" ? "SELECT idx, node, dir_path FROM entries"
					: "SELECT idx, node, dir_path FROM entries INDEXED BY entries_by_path"
					  " WHERE idx IN (SELECT id FROM indexes)"
					  " AND dir_path >= ?1 AND dir_path < ?1 || '0'");
	if (below == nullptr)
		return database->Error();
	if (from != "/")
		sqlite_bind_text(below, 1, from);
	std::vector<PathRow> rows;
	int code;
	while ((code = sqlite().step(below)) == SQLITE_ROW) {
		std::string path = sqlite_column_bytes(below, 2);
		if (!is_below(path, from))
			continue;
		rows.push_back({sqlite().column_int64(below, 0), sqlite().column_int64(below, 1),
			rebased(path, from, to)});
	}
	sqlite().reset(below);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	return set_directory_paths(database, rows);
}

// `known` false when no place was recorded yet (or the table does not
// exist yet).
status_t recorded_place(SqliteDatabase* database, MountPlace* place, bool* known)
{
	*known = false;
	sqlite3_stmt* select = database->Prepare("SELECT point, root FROM volume_mount WHERE id = 1");
	if (select == nullptr)
		return B_OK;
	int code = sqlite().step(select);
	if (code == SQLITE_ROW) {
		place->point = sqlite_column_bytes(select, 0);
		place->root = sqlite_column_bytes(select, 1);
		*known = true;
	}
	sqlite().reset(select);
	return code == SQLITE_ROW || code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
}

// Rewrites every entry from paths under `from` to paths under `to`, by way
// of the path inside the file system. When some entry would not be visible
// through `to` (a bind mount of a subdirectory), nothing is rewritten and
// `*moved` is false: the entries keep their place for a later mount that
// shows them all, rather than losing the ones it cannot name.
status_t move_mount(SqliteDatabase* database, const MountPlace& from, const MountPlace& to,
	bool* moved)
{
	*moved = false;
	sqlite3_stmt* all = database->Prepare("SELECT idx, node, dir_path FROM entries");
	if (all == nullptr)
		return database->Error();
	std::vector<PathRow> rows;
	int code;
	bool visible = true;
	while ((code = sqlite().step(all)) == SQLITE_ROW) {
		std::string path = sqlite_column_bytes(all, 2);
		if (!is_below(path, from.point))
			continue;
		std::string inside = rebased(path, from.point, from.root);
		if (!is_below(inside, to.root)) {
			visible = false;
			break;
		}
		std::string there = rebased(inside, to.root, to.point);
		if (there != path)
			rows.push_back({sqlite().column_int64(all, 0), sqlite().column_int64(all, 1), there});
	}
	sqlite().reset(all);
	if (!visible)
		return B_OK;
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	*moved = true;
	return set_directory_paths(database, rows);
}

}  // namespace

status_t IndexStore::NoteMoved(const std::string& from, const IndexEntry& to, bool isDirectory)
{
	return fDatabase.WriteTransaction([&]() -> status_t {
		// A database made before moves used the lookup gets it with the
		// first move (one pass over the entries, once).
		status_t status = IndexSchema::AddPathLookup(&fDatabase);
		if (status == B_OK)
			status = move_node(&fDatabase, to);
		if (status == B_OK && isDirectory)
			status = move_below(&fDatabase, from,
				to.directoryPath + (to.directoryPath == "/" ? "" : "/") + to.name);
		return status;
	});
}

status_t IndexStore::FollowMount(const MountPlace& current)
{
	if (!fDatabase.IsOpen())
		return B_NO_INIT;
	MountPlace recorded;
	bool known = false;
	status_t status = recorded_place(&fDatabase, &recorded, &known);
	if (status == B_OK && known && recorded == current)
		return B_OK;

	return fDatabase.WriteTransaction([&]() -> status_t {
		status_t result = IndexSchema::AddMountPlace(&fDatabase);
		// Read again inside the transaction: another process may have
		// followed the mount meanwhile.
		if (result == B_OK)
			result = recorded_place(&fDatabase, &recorded, &known);
		if (result != B_OK || (known && recorded == current))
			return result;
		// Entries of a database that never recorded its place were written
		// where the volume is now.
		bool moved = true;
		if (known)
			result = move_mount(&fDatabase, recorded, current, &moved);
		if (result != B_OK || !moved)
			return result;
		sqlite3_stmt* record = fDatabase.Prepare(
			"INSERT OR REPLACE INTO volume_mount(id, point, root) VALUES(1, ?, ?)");
		if (record == nullptr)
			return fDatabase.Error();
		sqlite_bind_bytes(record, 1, current.point);
		sqlite_bind_bytes(record, 2, current.root);
		return sqlite_run(record);
	});
}

}  // namespace platform
