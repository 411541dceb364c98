// Opening a volume's index database and the indexes themselves: creating,
// removing, finding, listing and describing them.
#include "IndexStore.h"

#include <ctime>

#include <unistd.h>

#include <sqlite3.h>

#include "IndexSchema.h"
#include "SqliteCalls.h"

namespace platform {

namespace {

// An index's definition from a row whose first columns are id, type, flags.
void read_definition(sqlite3_stmt* row, const char* name, IndexDefinition* definition)
{
	definition->id = sqlite().column_int64(row, 0);
	definition->name = name;
	definition->type = static_cast<uint32>(sqlite().column_int64(row, 1));
	definition->flags = static_cast<uint32>(sqlite().column_int64(row, 2));
}

// The status of a lookup that stepped once: found, not found or failed.
status_t lookup_status(int code)
{
	if (code == SQLITE_ROW)
		return B_OK;
	return code == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(code);
}

}  // namespace

IndexStore::IndexStore()
	: fWrites(0)
{
}

IndexStore::~IndexStore() = default;

status_t IndexStore::Open(const std::string& path, bool create)
{
	status_t status = fDatabase.Open(path, create);
	if (status == B_OK)
		status = IndexSchema::Configure(&fDatabase, create);
	if (status != B_OK)
		fDatabase.Close();
	return status;
}

status_t IndexStore::Create(const char* name, uint32 type, uint32 flags)
{
	return fDatabase.WriteTransaction([&]() -> status_t {
		sqlite3_stmt* insert = fDatabase.Prepare(
			"INSERT INTO indexes(name, type, flags, created, modified, uid, gid)"
			" VALUES(?, ?, ?, ?, ?, ?, ?)");
		if (insert == nullptr)
			return fDatabase.Error();
		int64 now = static_cast<int64>(time(nullptr));
		sqlite().bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
		sqlite().bind_int64(insert, 2, type);
		sqlite().bind_int64(insert, 3, flags);
		sqlite().bind_int64(insert, 4, now);
		sqlite().bind_int64(insert, 5, now);
		sqlite().bind_int64(insert, 6, getuid());
		sqlite().bind_int64(insert, 7, getgid());
		return sqlite_run(insert);
	});
}

status_t IndexStore::Remove(const char* name)
{
	return fDatabase.WriteTransaction([&]() -> status_t {
		IndexDefinition definition;
		status_t status = Find(name, &definition);
		if (status != B_OK)
			return status;
		// The index's change rows stay until pruned: deleting the newest
		// rows of the log would hand their sequence numbers out again, and
		// a live query of another index would skip the changes that got
		// them. Index ids are never reused, so nobody reads these rows.
		sqlite3_stmt* entries = fDatabase.Prepare("DELETE FROM entries WHERE idx = ?");
		if (entries == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(entries, 1, definition.id);
		status = sqlite_run(entries);
		if (status != B_OK)
			return status;
		sqlite3_stmt* index = fDatabase.Prepare("DELETE FROM indexes WHERE id = ?");
		if (index == nullptr)
			return fDatabase.Error();
		sqlite().bind_int64(index, 1, definition.id);
		return sqlite_run(index);
	});
}

status_t IndexStore::Find(const char* name, IndexDefinition* definition)
{
	sqlite3_stmt* select = fDatabase.Prepare("SELECT id, type, flags FROM indexes WHERE name = ?");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_text(select, 1, name, -1, SQLITE_TRANSIENT);
	int code = sqlite().step(select);
	if (code == SQLITE_ROW)
		read_definition(select, name, definition);
	sqlite().reset(select);
	return lookup_status(code);
}

status_t IndexStore::List(std::vector<IndexDefinition>* indexes)
{
	indexes->clear();
	sqlite3_stmt* select = fDatabase.Prepare("SELECT id, name, type, flags FROM indexes ORDER BY id");
	if (select == nullptr)
		return fDatabase.Error();
	int code;
	while ((code = sqlite().step(select)) == SQLITE_ROW) {
		IndexDefinition definition;
		definition.id = sqlite().column_int64(select, 0);
		definition.name = sqlite_column_text(select, 1);
		definition.type = static_cast<uint32>(sqlite().column_int64(select, 2));
		definition.flags = static_cast<uint32>(sqlite().column_int64(select, 3));
		indexes->push_back(definition);
	}
	sqlite().reset(select);
	return status_from_sqlite(code);
}

status_t IndexStore::Stat(const char* name, index_info* info)
{
	sqlite3_stmt* select = fDatabase.Prepare(
		"SELECT type, created, modified, uid, gid,"
		" (SELECT coalesce(sum(length(value)), 0) FROM entries WHERE idx = indexes.id)"
		" FROM indexes WHERE name = ?");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_text(select, 1, name, -1, SQLITE_TRANSIENT);
	int code = sqlite().step(select);
	if (code == SQLITE_ROW) {
		info->type = static_cast<uint32>(sqlite().column_int64(select, 0));
		info->creation_time = static_cast<time_t>(sqlite().column_int64(select, 1));
		info->modification_time = static_cast<time_t>(sqlite().column_int64(select, 2));
		info->uid = static_cast<uid_t>(sqlite().column_int64(select, 3));
		info->gid = static_cast<gid_t>(sqlite().column_int64(select, 4));
		info->size = sqlite().column_int64(select, 5);
	}
	sqlite().reset(select);
	return lookup_status(code);
}

}  // namespace platform
