// Keeping index entries at their files when entries are renamed or moved
// through the platform. Entries remember the path a value was written
// through and queries check each result at that path, so a move must carry
// the entry along: the moved node's own entries, and for a directory every
// entry below it. A file the move replaced leaves the indexes, since its
// path now names the moved node. A disk mounted elsewhere than before moves
// all its entries at once (index_follow_mount).
//
// Threads: any thread; the per-database connections are guarded by one
// mutex, held for the whole update.
#include "IndexMoves.h"

#include <IndexHooks.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <EntryRef.h>
#include <Errors.h>

#include "EntryPath.h"
#include "IndexRegistry.h"
#include "IndexStore.h"

namespace platform {

namespace {

// Writers elsewhere in the platform hold the database for milliseconds; a
// move waits for them as long as they wait for each other.
constexpr bigtime_t kWriteDeadline = 60000000;
constexpr int kBusyTimeoutMs = 5000;
constexpr size_t kMaxConnections = 8;

struct Connections {
	std::mutex lock;
	std::map<std::string, sqlite3*> open;  // by database path
};

Connections& connections()
{
	// Never destroyed: moves may run on other threads while the process exits.
	static Connections* instance = new Connections;
	return *instance;
}

class Statement {
public:
	Statement(sqlite3* database, const char* sql)
	{
		fCode = sqlite3_prepare_v2(database, sql, -1, &fStatement, nullptr);
	}
	~Statement() { sqlite3_finalize(fStatement); }
	Statement(const Statement&) = delete;
	Statement& operator=(const Statement&) = delete;

	bool Ok() const { return fCode == SQLITE_OK; }
	int Code() const { return fCode; }
	sqlite3_stmt* operator*() const { return fStatement; }

private:
	sqlite3_stmt* fStatement = nullptr;
	int fCode;
};

void bind_text(sqlite3_stmt* statement, int column, const std::string& text)
{
	sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()),
		SQLITE_TRANSIENT);
}

// The moved node's entries now live at the new place; an entry of another
// node at that place was replaced by the move.
status_t move_node(sqlite3* database, int64 node, int64 directory, const std::string& name,
	const std::string& directoryPath)
{
	Statement replaced(database,
		"DELETE FROM entries WHERE dir_path = ? AND name = ? AND node != ?");
	if (!replaced.Ok())
		return status_from_sqlite(replaced.Code());
	bind_text(*replaced, 1, directoryPath);
	bind_text(*replaced, 2, name);
	sqlite3_bind_int64(*replaced, 3, node);
	int code = sqlite3_step(*replaced);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);

	Statement moved(database,
		"UPDATE entries SET directory = ?, name = ?, dir_path = ? WHERE node = ?");
	if (!moved.Ok())
		return status_from_sqlite(moved.Code());
	sqlite3_bind_int64(*moved, 1, directory);
	bind_text(*moved, 2, name);
	bind_text(*moved, 3, directoryPath);
	sqlite3_bind_int64(*moved, 4, node);
	code = sqlite3_step(*moved);
	return code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
}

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

status_t set_directory_paths(sqlite3* database, const std::vector<PathRow>& rows)
{
	Statement update(database, "UPDATE entries SET dir_path = ? WHERE idx = ? AND node = ?");
	if (!update.Ok())
		return status_from_sqlite(update.Code());
	for (const PathRow& row : rows) {
		sqlite3_reset(*update);
		bind_text(*update, 1, row.directoryPath);
		sqlite3_bind_int64(*update, 2, row.index);
		sqlite3_bind_int64(*update, 3, row.node);
		int code = sqlite3_step(*update);
		if (code != SQLITE_DONE)
			return status_from_sqlite(code);
	}
	return B_OK;
}

// Entries below a moved directory keep their directory inodes; only the
// path prefix changes. Paths are bytes, not necessarily UTF-8, so the
// prefix is cut here rather than with SQLite's character-counting substr.
status_t move_below(sqlite3* database, const std::string& from, const std::string& to)
{
	// Under the binary collation, the paths below `from` sort between
	// "from/" and "from0" ('0' follows '/').
	Statement below(database,
		from == "/" ? "SELECT idx, node, dir_path FROM entries"
					: "SELECT idx, node, dir_path FROM entries WHERE dir_path = ?1"
					  " OR (dir_path >= ?1 || '/' AND dir_path < ?1 || '0')");
	if (!below.Ok())
		return status_from_sqlite(below.Code());
	if (from != "/")
		bind_text(*below, 1, from);
	std::vector<PathRow> rows;
	int code;
	while ((code = sqlite3_step(*below)) == SQLITE_ROW) {
		const void* text = sqlite3_column_blob(*below, 2);
		int size = sqlite3_column_bytes(*below, 2);
		std::string path(static_cast<const char*>(text), static_cast<size_t>(size));
		if (!is_below(path, from))
			continue;
		rows.push_back({sqlite3_column_int64(*below, 0), sqlite3_column_int64(*below, 1),
			rebased(path, from, to)});
	}
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);

	return set_directory_paths(database, rows);
}

sqlite3* connection_for(const std::string& database, status_t* status)
{
	Connections& shared = connections();
	auto found = shared.open.find(database);
	if (found != shared.open.end())
		return found->second;
	sqlite3* handle = nullptr;
	int code = sqlite3_open_v2(database.c_str(), &handle,
		SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
	if (code != SQLITE_OK) {
		sqlite3_close(handle);
		*status = status_from_sqlite(code);
		return nullptr;
	}
	sqlite3_busy_timeout(handle, kBusyTimeoutMs);
	// Every tmpfs mounted anew has a database of its own; keep only a few
	// connections open rather than one per volume ever seen.
	if (shared.open.size() >= kMaxConnections) {
		for (auto& item : shared.open)
			sqlite3_close(item.second);
		shared.open.clear();
	}
	shared.open[database] = handle;
	return handle;
}

// Runs `body` in one write transaction, waiting out other processes'
// transactions as the rest of the index store does.
template <typename Body>
status_t write_transaction(sqlite3* database, Body body)
{
	bigtime_t deadline = system_time() + kWriteDeadline;
	for (;;) {
		int code = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
		status_t status = status_from_sqlite(code);
		if (status == B_OK) {
			status = body();
			if (status == B_OK) {
				code = sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
				status = status_from_sqlite(code);
				if (status == B_OK)
					return B_OK;
			}
			sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
		}
		if (status != B_BUSY || system_time() >= deadline)
			return status;
		snooze(500);
	}
}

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

std::string column_bytes(sqlite3_stmt* statement, int column)
{
	const void* bytes = sqlite3_column_blob(statement, column);
	int size = sqlite3_column_bytes(statement, column);
	return bytes != nullptr ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
							: std::string();
}

// `known` false when no place was recorded yet (or the table does not
// exist yet).
status_t recorded_place(sqlite3* database, MountPlace* place, bool* known)
{
	*known = false;
	Statement select(database, "SELECT point, root FROM volume_mount WHERE id = 1");
	if (!select.Ok())
		return B_OK;
	int code = sqlite3_step(*select);
	if (code == SQLITE_ROW) {
		place->point = column_bytes(*select, 0);
		place->root = column_bytes(*select, 1);
		*known = true;
		return B_OK;
	}
	return code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
}

// Rewrites every entry from paths under `from` to paths under `to`, by way
// of the path inside the file system. When some entry would not be visible
// through `to` (a bind mount of a subdirectory), nothing is rewritten and
// `*moved` is false: the entries keep their place for a later mount that
// shows them all, rather than losing the ones it cannot name.
status_t move_mount(sqlite3* database, const MountPlace& from, const MountPlace& to, bool* moved)
{
	*moved = false;
	Statement all(database, "SELECT idx, node, dir_path FROM entries");
	if (!all.Ok())
		return status_from_sqlite(all.Code());
	std::vector<PathRow> rows;
	int code;
	while ((code = sqlite3_step(*all)) == SQLITE_ROW) {
		std::string path = column_bytes(*all, 2);
		if (!is_below(path, from.point))
			continue;
		std::string inside = rebased(path, from.point, from.root);
		if (!is_below(inside, to.root))
			return B_OK;
		std::string there = rebased(inside, to.root, to.point);
		if (there != path)
			rows.push_back({sqlite3_column_int64(*all, 0), sqlite3_column_int64(*all, 1), there});
	}
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	*moved = true;
	return set_directory_paths(database, rows);
}

}  // namespace

status_t index_note_entry_moved(const char* from, const NodeLocation& where)
{
	if (from == nullptr || from[0] != '/' || where.path == nullptr || where.path[0] != '/'
		|| where.stat == nullptr)
		return B_BAD_VALUE;
	VolumeIndexFiles files;
	status_t status
		= IndexRegistry::Shared().FilesFor(device_id_from_linux(where.stat->st_dev), &files);
	if (status == B_DEVICE_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	// A volume that never had an index has no database; nothing to carry.
	if (access(files.database.c_str(), F_OK) != 0)
		return B_OK;

	std::string to = where.path;
	std::string directoryPath = parent_path(to);
	struct stat directory;
	if (stat(directoryPath.c_str(), &directory) != 0)
		return status_from_errno(errno);

	Connections& shared = connections();
	std::lock_guard<std::mutex> hold(shared.lock);
	sqlite3* database = connection_for(files.database, &status);
	if (database == nullptr)
		return status;

	return write_transaction(database, [&]() -> status_t {
		status_t result = move_node(database, static_cast<int64>(where.stat->st_ino),
			static_cast<int64>(directory.st_ino), leaf_name(to), directoryPath);
		if (result == B_OK && S_ISDIR(where.stat->st_mode))
			result = move_below(database, from, to);
		return result;
	});
}

status_t index_follow_mount(const VolumeIndexFiles& files)
{
	if (access(files.database.c_str(), F_OK) != 0)
		return B_OK;
	MountPlace current{files.mount.mountPoint, files.mount.root.empty() ? "/" : files.mount.root};
	Connections& shared = connections();
	std::lock_guard<std::mutex> hold(shared.lock);
	status_t status;
	sqlite3* database = connection_for(files.database, &status);
	if (database == nullptr)
		return status;
	MountPlace recorded;
	bool known = false;
	status = recorded_place(database, &recorded, &known);
	if (status == B_OK && known && recorded == current)
		return B_OK;

	return write_transaction(database, [&]() -> status_t {
		status_t result = status_from_sqlite(sqlite3_exec(database,
			"CREATE TABLE IF NOT EXISTS volume_mount("
			" id INTEGER PRIMARY KEY CHECK (id = 1), point BLOB NOT NULL, root BLOB NOT NULL)",
			nullptr, nullptr, nullptr));
		// Read again inside the transaction: another process may have
		// followed the mount meanwhile.
		if (result == B_OK)
			result = recorded_place(database, &recorded, &known);
		if (result != B_OK || (known && recorded == current))
			return result;
		// Entries of a database that never recorded its place were written
		// where the volume is now.
		bool moved = true;
		if (known)
			result = move_mount(database, recorded, current, &moved);
		if (result != B_OK || !moved)
			return result;
		Statement record(database,
			"INSERT OR REPLACE INTO volume_mount(id, point, root) VALUES(1, ?, ?)");
		if (!record.Ok())
			return status_from_sqlite(record.Code());
		sqlite3_bind_blob(*record, 1, current.point.data(), static_cast<int>(current.point.size()),
			SQLITE_TRANSIENT);
		sqlite3_bind_blob(*record, 2, current.root.data(), static_cast<int>(current.root.size()),
			SQLITE_TRANSIENT);
		int code = sqlite3_step(*record);
		return code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
	});
}

}  // namespace platform
