// The index database's tables. WAL mode lets readers (queries, live
// watchers) run beside one writer; synchronous=NORMAL keeps a commit free
// of fsync, which an index rebuilt by reindexing can afford to lose in a
// power cut but an attribute write per file cannot afford to wait for.
//
// Databases of earlier versions read alike: a log numbered by AUTOINCREMENT
// keeps it (IndexStore::LastSequence reads both kinds), a second index on
// the log is dropped by the next create, the mount place table is added
// by the first transaction that records a place, and the lookup of entries
// by path by the first move or count that needs it.
#include "IndexSchema.h"

#include "SqliteDatabase.h"

namespace platform {

namespace {

constexpr bigtime_t kLockDeadline = 60000000;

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

// One row: where the volume was mounted when its entries were written.
const char* const kMountPlace =
	"CREATE TABLE IF NOT EXISTS volume_mount("
	" id INTEGER PRIMARY KEY CHECK (id = 1), point BLOB NOT NULL, root BLOB NOT NULL)";

}  // namespace

status_t IndexSchema::Configure(SqliteDatabase* database, bool create)
{
	// A change touches a handful of pages, each written whole to the WAL
	// and checksummed; small pages make that write small. Only takes effect
	// on a database not yet made.
	if (create)
		database->Exec("PRAGMA page_size=1024");
	// Switching to WAL needs the database to itself for a moment; wait for
	// it like any other write.
	status_t status = B_BUSY;
	bigtime_t deadline = system_time() + kLockDeadline;
	while (status == B_BUSY && system_time() < deadline) {
		status = database->Exec("PRAGMA journal_mode=WAL");
		if (status == B_BUSY)
			snooze(1000);
	}
	if (status == B_OK)
		status = database->Exec("PRAGMA synchronous=NORMAL");
	if (status == B_OK)
		status = database->Exec("PRAGMA wal_autocheckpoint=4000");
	// Databases are made with their tables; opening an existing one for
	// reading must not queue behind writers for the write lock.
	if (status == B_OK && create) {
		status = database->WriteTransaction([database]() {
			status_t made = database->Exec(kSchema);
			return made == B_OK ? database->Exec(kMountPlace) : made;
		});
	}
	return status;
}

status_t IndexSchema::AddMountPlace(SqliteDatabase* database)
{
	return database->Exec(kMountPlace);
}

status_t IndexSchema::AddPathLookup(SqliteDatabase* database)
{
	// An entry is written only for a labelled file, so the lookup costs a
	// page only there; a move or a watcher's event names a path, and
	// without the lookup each would scan the whole index (the statements
	// name it: SQLite's planner prefers the primary key's prefix and
	// scans). On a database that has it this is a look at the schema.
	return database->Exec(
		"CREATE INDEX IF NOT EXISTS entries_by_path ON entries(idx, dir_path, name)");
}

}  // namespace platform
