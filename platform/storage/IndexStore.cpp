// The SQLite side of attribute indexes. WAL mode lets readers (queries,
// live watchers) run beside one writer; synchronous=NORMAL keeps a commit
// free of fsync, which an index rebuilt by reindexing can afford to lose in
// a power cut but an attribute write per file cannot afford to wait for.
#include "IndexStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

namespace platform {

namespace {

// How long a write waits for other processes' transactions in all, and how
// long SQLite's own busy handler waits each time before we retry.
constexpr bigtime_t kWriteDeadline = 60000000;
constexpr int kBusyTimeoutMs = 5000;
constexpr uint32 kPruneEvery = 256;
constexpr int64 kChangeLogSeconds = 120;
const char* const kPageSizePragma = "PRAGMA page_size=1024";

const char* const kSchema =
	"CREATE TABLE IF NOT EXISTS indexes("
	" id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL, type INTEGER NOT NULL,"
	" flags INTEGER NOT NULL, created INTEGER NOT NULL, modified INTEGER NOT NULL,"
	" uid INTEGER NOT NULL, gid INTEGER NOT NULL);"
	"CREATE TABLE IF NOT EXISTS entries("
	" idx INTEGER NOT NULL, node INTEGER NOT NULL, directory INTEGER NOT NULL,"
	" name TEXT NOT NULL, dir_path TEXT NOT NULL, value BLOB NOT NULL,"
	" PRIMARY KEY(idx, node)) WITHOUT ROWID;"
	"CREATE TABLE IF NOT EXISTS changes("
	// Sequence numbers are rowids: the newest row is never deleted (pruning
	// keeps the young rows, removing an index leaves its rows to pruning),
	// so max(seq) never goes back and a number is never handed out twice.
	// AUTOINCREMENT would guarantee the same at the price of another page
	// in every commit. Databases made before keep it; both read alike.
	" seq INTEGER PRIMARY KEY, idx INTEGER NOT NULL, node INTEGER NOT NULL,"
	" directory INTEGER NOT NULL, name TEXT NOT NULL, dir_path TEXT NOT NULL,"
	" had_old INTEGER NOT NULL, old BLOB, has_new INTEGER NOT NULL, new BLOB,"
	" at INTEGER NOT NULL);"
	// Readers ask for the few changes after their last sequence number,
	// which the rowid range finds; a second index on the log would cost
	// every write another page.
	"DROP INDEX IF EXISTS changes_by_index;";

// An index's definition from a row whose first columns are id, type, flags.
void read_definition(sqlite3_stmt* row, const char* name, IndexDefinition* definition)
{
	definition->id = sqlite3_column_int64(row, 0);
	definition->name = name;
	definition->type = static_cast<uint32>(sqlite3_column_int64(row, 1));
	definition->flags = static_cast<uint32>(sqlite3_column_int64(row, 2));
}

std::string column_blob(sqlite3_stmt* statement, int column)
{
	const void* data = sqlite3_column_blob(statement, column);
	int size = sqlite3_column_bytes(statement, column);
	if (data == nullptr || size <= 0)
		return std::string();
	return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string column_text(sqlite3_stmt* statement, int column)
{
	const unsigned char* text = sqlite3_column_text(statement, column);
	return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void bind_blob(sqlite3_stmt* statement, int column, const std::string& value)
{
	// A zero-length blob must stay a blob, not NULL.
	sqlite3_bind_blob(statement, column, value.data(), static_cast<int>(value.size()),
		SQLITE_TRANSIENT);
}

void bind_text(sqlite3_stmt* statement, int column, const std::string& value)
{
	sqlite3_bind_text(statement, column, value.c_str(), static_cast<int>(value.size()),
		SQLITE_TRANSIENT);
}

}  // namespace

status_t status_from_sqlite(int code)
{
	switch (code & 0xff) {
		case SQLITE_OK:
		case SQLITE_DONE:
		case SQLITE_ROW:
			return B_OK;
		case SQLITE_BUSY:
		case SQLITE_LOCKED:
			return B_BUSY;
		case SQLITE_NOMEM:
			return B_NO_MEMORY;
		case SQLITE_READONLY:
			return B_READ_ONLY_DEVICE;
		case SQLITE_PERM:
		case SQLITE_AUTH:
			return B_PERMISSION_DENIED;
		case SQLITE_FULL:
			return B_DEVICE_FULL;
		case SQLITE_CANTOPEN:
			return B_ENTRY_NOT_FOUND;
		case SQLITE_CONSTRAINT:
			return B_FILE_EXISTS;
		case SQLITE_CORRUPT:
		case SQLITE_NOTADB:
			return B_BAD_DATA;
		case SQLITE_IOERR:
			return B_IO_ERROR;
		default:
			return B_ERROR;
	}
}

IndexStore::IndexStore()
	: fDatabase(nullptr), fWrites(0), fBusySince(0)
{
}

IndexStore::~IndexStore()
{
	Close();
}

void IndexStore::Close()
{
	for (auto& cached : fStatements)
		sqlite3_finalize(cached.second);
	fStatements.clear();
	if (fDatabase != nullptr)
		sqlite3_close(fDatabase);
	fDatabase = nullptr;
}

status_t IndexStore::Open(const std::string& path, bool create)
{
	Close();
	if (!create && access(path.c_str(), F_OK) != 0)
		return B_ENTRY_NOT_FOUND;
	int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
	int code = sqlite3_open_v2(path.c_str(), &fDatabase, flags, nullptr);
	if (code != SQLITE_OK) {
		Close();
		return status_from_sqlite(code);
	}
	sqlite3_busy_handler(fDatabase, &IndexStore::WaitWhileBusy, this);
	// A change touches a handful of pages, each written whole to the WAL
	// and checksummed; small pages make that write small. Only takes effect
	// on a database not yet made.
	if (create)
		Exec(kPageSizePragma);
	// Switching to WAL needs the database to itself for a moment; wait for
	// it like any other write.
	status_t status = B_BUSY;
	bigtime_t deadline = system_time() + kWriteDeadline;
	while (status == B_BUSY && system_time() < deadline) {
		status = Exec("PRAGMA journal_mode=WAL");
		if (status == B_BUSY)
			snooze(1000);
	}
	if (status == B_OK)
		status = Exec("PRAGMA synchronous=NORMAL");
	if (status == B_OK)
		status = Exec("PRAGMA wal_autocheckpoint=4000");
	// Databases are made with their tables; opening an existing one for
	// reading must not queue behind writers for the write lock.
	if (status == B_OK && create)
		status = WriteTransaction([this]() { return Exec(kSchema); });
	if (status != B_OK)
		Close();
	return status;
}

int IndexStore::WaitWhileBusy(void* context, int attempts)
{
	// SQLite's own timeout handler sleeps 1, 2, 5 ... 100 ms between tries,
	// while another writer's commit holds the lock for some 30 us: with four
	// writers at once single writes waited half a second. Short sleeps keep
	// every writer's turn near the length of the queue ahead of it.
	IndexStore* store = static_cast<IndexStore*>(context);
	bigtime_t now = system_time();
	if (attempts == 0)
		store->fBusySince = now;
	else if (now - store->fBusySince > static_cast<bigtime_t>(kBusyTimeoutMs) * 1000)
		return 0;
	snooze(std::min<bigtime_t>(20 * (attempts + 1), 500));
	return 1;
}

status_t IndexStore::Exec(const char* sql)
{
	char* message = nullptr;
	int code = sqlite3_exec(fDatabase, sql, nullptr, nullptr, &message);
	sqlite3_free(message);
	return status_from_sqlite(code);
}

sqlite3_stmt* IndexStore::Prepare(const char* sql)
{
	auto found = fStatements.find(sql);
	if (found != fStatements.end()) {
		sqlite3_reset(found->second);
		sqlite3_clear_bindings(found->second);
		return found->second;
	}
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(fDatabase, sql, -1, &statement, nullptr) != SQLITE_OK)
		return nullptr;
	fStatements[sql] = statement;
	return statement;
}

status_t IndexStore::Step(const char* sql)
{
	// Kept prepared: parsing BEGIN and COMMIT anew cost a tenth of a write.
	sqlite3_stmt* statement = Prepare(sql);
	if (statement == nullptr)
		return status_from_sqlite(sqlite3_errcode(fDatabase));
	int code = sqlite3_step(statement);
	sqlite3_reset(statement);
	return status_from_sqlite(code);
}

template <typename Body>
status_t IndexStore::WriteTransaction(Body body)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	bigtime_t deadline = system_time() + kWriteDeadline;
	for (;;) {
		status_t status = Step("BEGIN IMMEDIATE");
		if (status == B_OK) {
			status = body();
			if (status == B_OK) {
				status = Step("COMMIT");
				if (status == B_OK)
					return B_OK;
			}
			if (!sqlite3_get_autocommit(fDatabase))
				Step("ROLLBACK");
		}
		// Only contention is retried; the busy handler already waited, so
		// this loop runs a few times at most under heavy load.
		if (status != B_BUSY || system_time() >= deadline)
			return status;
		snooze(500);
	}
}

status_t IndexStore::Create(const char* name, uint32 type, uint32 flags)
{
	return WriteTransaction([&]() -> status_t {
		sqlite3_stmt* insert = Prepare(
			"INSERT INTO indexes(name, type, flags, created, modified, uid, gid)"
			" VALUES(?, ?, ?, ?, ?, ?, ?)");
		if (insert == nullptr)
			return B_ERROR;
		int64 now = static_cast<int64>(time(nullptr));
		sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
		sqlite3_bind_int64(insert, 2, type);
		sqlite3_bind_int64(insert, 3, flags);
		sqlite3_bind_int64(insert, 4, now);
		sqlite3_bind_int64(insert, 5, now);
		sqlite3_bind_int64(insert, 6, getuid());
		sqlite3_bind_int64(insert, 7, getgid());
		int code = sqlite3_step(insert);
		sqlite3_reset(insert);
		return status_from_sqlite(code);
	});
}

status_t IndexStore::Remove(const char* name)
{
	return WriteTransaction([&]() -> status_t {
		IndexDefinition definition;
		status_t status = Find(name, &definition);
		if (status != B_OK)
			return status;
		// The index's change rows stay until pruned: deleting the newest
		// rows of the log would hand their sequence numbers out again, and
		// a live query of another index would skip the changes that got
		// them. Index ids are never reused, so nobody reads these rows.
		sqlite3_stmt* entries = Prepare("DELETE FROM entries WHERE idx = ?");
		sqlite3_stmt* index = Prepare("DELETE FROM indexes WHERE id = ?");
		if (entries == nullptr || index == nullptr)
			return B_ERROR;
		for (sqlite3_stmt* statement : {entries, index}) {
			sqlite3_bind_int64(statement, 1, definition.id);
			int code = sqlite3_step(statement);
			sqlite3_reset(statement);
			if (code != SQLITE_DONE)
				return status_from_sqlite(code);
		}
		return B_OK;
	});
}

status_t IndexStore::Find(const char* name, IndexDefinition* definition)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	sqlite3_stmt* select = Prepare("SELECT id, type, flags FROM indexes WHERE name = ?");
	if (select == nullptr)
		return B_ERROR;
	sqlite3_bind_text(select, 1, name, -1, SQLITE_TRANSIENT);
	int code = sqlite3_step(select);
	if (code == SQLITE_ROW) {
		read_definition(select, name, definition);
	}
	sqlite3_reset(select);
	if (code == SQLITE_ROW)
		return B_OK;
	return code == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(code);
}

status_t IndexStore::List(std::vector<IndexDefinition>* indexes)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	indexes->clear();
	sqlite3_stmt* select = Prepare("SELECT id, name, type, flags FROM indexes ORDER BY id");
	if (select == nullptr)
		return B_ERROR;
	int code;
	while ((code = sqlite3_step(select)) == SQLITE_ROW) {
		IndexDefinition definition;
		definition.id = sqlite3_column_int64(select, 0);
		definition.name = column_text(select, 1);
		definition.type = static_cast<uint32>(sqlite3_column_int64(select, 2));
		definition.flags = static_cast<uint32>(sqlite3_column_int64(select, 3));
		indexes->push_back(definition);
	}
	sqlite3_reset(select);
	return code == SQLITE_DONE ? B_OK : status_from_sqlite(code);
}

status_t IndexStore::Stat(const char* name, index_info* info)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	sqlite3_stmt* select = Prepare(
		"SELECT type, created, modified, uid, gid,"
		" (SELECT coalesce(sum(length(value)), 0) FROM entries WHERE idx = indexes.id)"
		" FROM indexes WHERE name = ?");
	if (select == nullptr)
		return B_ERROR;
	sqlite3_bind_text(select, 1, name, -1, SQLITE_TRANSIENT);
	int code = sqlite3_step(select);
	if (code == SQLITE_ROW) {
		info->type = static_cast<uint32>(sqlite3_column_int64(select, 0));
		info->creation_time = static_cast<time_t>(sqlite3_column_int64(select, 1));
		info->modification_time = static_cast<time_t>(sqlite3_column_int64(select, 2));
		info->uid = static_cast<uid_t>(sqlite3_column_int64(select, 3));
		info->gid = static_cast<gid_t>(sqlite3_column_int64(select, 4));
		info->size = sqlite3_column_int64(select, 5);
	}
	sqlite3_reset(select);
	if (code == SQLITE_ROW)
		return B_OK;
	return code == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(code);
}

status_t IndexStore::RecordChange(int64 indexId, const IndexEntry& entry, bool hadOld,
	const std::string& oldValue, bool hasNew, const std::string& newValue)
{
	sqlite3_stmt* insert = Prepare(
		"INSERT INTO changes(idx, node, directory, name, dir_path, had_old, old, has_new, new, at)"
		" VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
	if (insert == nullptr)
		return B_ERROR;
	int64 now = static_cast<int64>(time(nullptr));
	sqlite3_bind_int64(insert, 1, indexId);
	sqlite3_bind_int64(insert, 2, entry.node);
	sqlite3_bind_int64(insert, 3, entry.directory);
	bind_text(insert, 4, entry.name);
	bind_text(insert, 5, entry.directoryPath);
	sqlite3_bind_int(insert, 6, hadOld ? 1 : 0);
	if (hadOld)
		bind_blob(insert, 7, oldValue);
	sqlite3_bind_int(insert, 8, hasNew ? 1 : 0);
	if (hasNew)
		bind_blob(insert, 9, newValue);
	sqlite3_bind_int64(insert, 10, now);
	int code = sqlite3_step(insert);
	sqlite3_reset(insert);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	if (++fWrites % kPruneEvery == 0) {
		// Watchers read the log within milliseconds of a change; what is
		// older than a few minutes has been read by everyone still alive.
		// Sequence numbers are handed out in commit order, so the old rows
		// are a prefix of the log: the horizon is the first young row, found
		// by walking only the rows that go, and the delete is a rowid range.
		// The row just inserted is young, so the horizon always exists.
		sqlite3_stmt* prune = Prepare(
			"DELETE FROM changes WHERE seq <"
			" (SELECT seq FROM changes WHERE at >= ? ORDER BY seq LIMIT 1)");
		if (prune != nullptr) {
			sqlite3_bind_int64(prune, 1, now - kChangeLogSeconds);
			sqlite3_step(prune);
			sqlite3_reset(prune);
		}
	}
	return B_OK;
}

status_t IndexStore::FindEntry(const char* attribute, int64 node, IndexDefinition* definition,
	bool* hadOld, std::string* oldValue)
{
	sqlite3_stmt* select = Prepare(
		"SELECT indexes.id, indexes.type, indexes.flags, entries.value FROM indexes"
		" LEFT JOIN entries ON entries.idx = indexes.id AND entries.node = ?2"
		" WHERE indexes.name = ?1");
	if (select == nullptr)
		return B_ERROR;
	sqlite3_bind_text(select, 1, attribute, -1, SQLITE_STATIC);
	sqlite3_bind_int64(select, 2, node);
	int code = sqlite3_step(select);
	if (code == SQLITE_ROW) {
		read_definition(select, attribute, definition);
		// Values are stored as blobs, never NULL, so NULL means no entry.
		*hadOld = sqlite3_column_type(select, 3) != SQLITE_NULL;
		*oldValue = *hadOld ? column_blob(select, 3) : std::string();
	}
	sqlite3_reset(select);
	if (code == SQLITE_ROW)
		return B_OK;
	return code == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(code);
}

status_t IndexStore::DropEntry(int64 indexId, const IndexEntry& entry, const std::string& oldValue)
{
	sqlite3_stmt* remove = Prepare("DELETE FROM entries WHERE idx = ? AND node = ?");
	if (remove == nullptr)
		return B_ERROR;
	sqlite3_bind_int64(remove, 1, indexId);
	sqlite3_bind_int64(remove, 2, entry.node);
	int code = sqlite3_step(remove);
	sqlite3_reset(remove);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	return RecordChange(indexId, entry, true, oldValue, false, std::string());
}

status_t IndexStore::NoteWritten(const char* attribute, uint32 type, const IndexEntry& entry)
{
	return WriteTransaction([&]() -> status_t {
		IndexDefinition definition;
		bool hadOld = false;
		std::string oldValue;
		status_t status = FindEntry(attribute, entry.node, &definition, &hadOld, &oldValue);
		if (status == B_ENTRY_NOT_FOUND)
			return B_OK;
		if (status != B_OK)
			return status;

		if (type != definition.type) {
			// A value of another type is not one this index holds.
			if (!hadOld)
				return B_OK;
			return DropEntry(definition.id, entry, oldValue);
		}

		sqlite3_stmt* upsert = Prepare(
			"INSERT INTO entries(idx, node, directory, name, dir_path, value)"
			" VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(idx, node) DO UPDATE SET"
			" directory = excluded.directory, name = excluded.name,"
			" dir_path = excluded.dir_path, value = excluded.value");
		if (upsert == nullptr)
			return B_ERROR;
		sqlite3_bind_int64(upsert, 1, definition.id);
		sqlite3_bind_int64(upsert, 2, entry.node);
		sqlite3_bind_int64(upsert, 3, entry.directory);
		bind_text(upsert, 4, entry.name);
		bind_text(upsert, 5, entry.directoryPath);
		bind_blob(upsert, 6, entry.value);
		int code = sqlite3_step(upsert);
		sqlite3_reset(upsert);
		if (code != SQLITE_DONE)
			return status_from_sqlite(code);
		// The time has a resolution of seconds; rewriting the same second
		// would put the index table's page into every commit.
		sqlite3_stmt* touch = Prepare(
			"UPDATE indexes SET modified = ?1 WHERE id = ?2 AND modified != ?1");
		if (touch != nullptr) {
			sqlite3_bind_int64(touch, 1, static_cast<int64>(time(nullptr)));
			sqlite3_bind_int64(touch, 2, definition.id);
			sqlite3_step(touch);
			sqlite3_reset(touch);
		}
		return RecordChange(definition.id, entry, hadOld, oldValue, true, entry.value);
	});
}

status_t IndexStore::NoteRemoved(const char* attribute, const IndexEntry& entry)
{
	return WriteTransaction([&]() -> status_t {
		IndexDefinition definition;
		bool hadOld = false;
		std::string oldValue;
		status_t status = FindEntry(attribute, entry.node, &definition, &hadOld, &oldValue);
		if (status == B_ENTRY_NOT_FOUND || (status == B_OK && !hadOld))
			return B_OK;
		if (status != B_OK)
			return status;
		return DropEntry(definition.id, entry, oldValue);
	});
}

status_t IndexStore::LastSequence(int64* sequence)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	// Databases whose log has AUTOINCREMENT count in sqlite_sequence (which
	// the indexes table makes exist in every database), the others by rowid.
	sqlite3_stmt* select = Prepare(
		"SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'changes'), 0),"
		" coalesce((SELECT max(seq) FROM changes), 0))");
	if (select == nullptr)
		return B_ERROR;
	int code = sqlite3_step(select);
	*sequence = code == SQLITE_ROW ? sqlite3_column_int64(select, 0) : 0;
	sqlite3_reset(select);
	return code == SQLITE_ROW ? B_OK : status_from_sqlite(code);
}

status_t IndexStore::Scan(int64 indexId, std::vector<IndexEntry>* entries, int64* sequence)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	entries->clear();
	// One read transaction, so the entries and the sequence agree.
	status_t status = Exec("BEGIN");
	if (status != B_OK)
		return status;
	status = LastSequence(sequence);
	sqlite3_stmt* select = Prepare(
		"SELECT node, directory, name, dir_path, value FROM entries WHERE idx = ?");
	if (status == B_OK && select == nullptr)
		status = B_ERROR;
	if (status == B_OK) {
		sqlite3_bind_int64(select, 1, indexId);
		int code;
		while ((code = sqlite3_step(select)) == SQLITE_ROW) {
			IndexEntry entry;
			entry.node = sqlite3_column_int64(select, 0);
			entry.directory = sqlite3_column_int64(select, 1);
			entry.name = column_text(select, 2);
			entry.directoryPath = column_text(select, 3);
			entry.value = column_blob(select, 4);
			entries->push_back(std::move(entry));
		}
		sqlite3_reset(select);
		if (code != SQLITE_DONE)
			status = status_from_sqlite(code);
	}
	Exec("COMMIT");
	return status;
}

status_t IndexStore::ChangesSince(int64 indexId, int64 sequence,
	std::vector<IndexChange>* changes, int64* examined, bool* pruned)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	changes->clear();
	// The whole log after `sequence`, by rowid, other indexes' rows skipped:
	// reporting how far the log was read lets a reader whose index changes
	// seldom step over the others' rows instead of reading them again on
	// every wake-up.
	sqlite3_stmt* select = Prepare(
		"SELECT seq, idx, node, directory, name, dir_path, had_old, old, has_new, new"
		" FROM changes WHERE seq > ? ORDER BY seq");
	if (select == nullptr)
		return B_ERROR;
	sqlite3_bind_int64(select, 1, sequence);
	int64 last = sequence;
	int code;
	bool first = true;
	if (pruned != nullptr)
		*pruned = false;
	while ((code = sqlite3_step(select)) == SQLITE_ROW) {
		last = sqlite3_column_int64(select, 0);
		// A row is numbered one past the newest, and only pruning deletes
		// rows (never the newest), so a first row further on means rows
		// this reader never saw are gone.
		if (first && pruned != nullptr)
			*pruned = last > sequence + 1;
		first = false;
		if (sqlite3_column_int64(select, 1) != indexId)
			continue;
		IndexChange change;
		change.sequence = last;
		change.entry.node = sqlite3_column_int64(select, 2);
		change.entry.directory = sqlite3_column_int64(select, 3);
		change.entry.name = column_text(select, 4);
		change.entry.directoryPath = column_text(select, 5);
		change.hadOld = sqlite3_column_int(select, 6) != 0;
		change.oldValue = column_blob(select, 7);
		change.hasNew = sqlite3_column_int(select, 8) != 0;
		change.newValue = column_blob(select, 9);
		changes->push_back(std::move(change));
	}
	sqlite3_reset(select);
	if (code != SQLITE_DONE)
		return status_from_sqlite(code);
	if (examined != nullptr)
		*examined = last;
	return B_OK;
}

}  // namespace platform
