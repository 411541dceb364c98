// Internal: the tables of a volume's index database and how databases made
// by earlier versions are brought up to date, in one place. Every SQL text
// of the index store names only what is made here.
#pragma once

#include <SupportDefs.h>

namespace platform {

class SqliteDatabase;

class IndexSchema {
public:
	// Sets up a connection just opened: WAL, synchronous=NORMAL, the
	// checkpoint interval, and with `create` (a database that may be new)
	// the page size and every table.
	static status_t Configure(SqliteDatabase* database, bool create);
	// Inside a write transaction on a database made before the volume's
	// mount place was recorded: adds its table.
	static status_t AddMountPlace(SqliteDatabase* database);
	// Inside a write transaction: makes sure entries can be found by their
	// path (the index entries_by_path on idx, dir_path, name). Databases
	// get it from the first move or the first count on them; until then a
	// database without moves pays nothing for it on its writes.
	static status_t AddPathLookup(SqliteDatabase* database);
};

}  // namespace platform
