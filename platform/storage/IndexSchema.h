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
};

}  // namespace platform
