// The entries of the indexes: bringing a node's entry in line with its
// attribute, removing it, and reading an index a slice at a time.
#include "IndexStore.h"

#include <ctime>

#include <sqlite3.h>

#include "SqliteCalls.h"

namespace platform {

IndexEntry IndexStore::ReadEntry(sqlite3_stmt* row)
{
	IndexEntry entry;
	entry.node = sqlite().column_int64(row, 0);
	entry.directory = sqlite().column_int64(row, 1);
	entry.name = sqlite_column_text(row, 2);
	entry.directoryPath = sqlite_column_text(row, 3);
	entry.value = sqlite_column_bytes(row, 4);
	return entry;
}

status_t IndexStore::FindEntry(const char* attribute, int64 node, IndexDefinition* definition,
	bool* hadOld, std::string* oldValue, IndexEntry* oldPlace)
{
	sqlite3_stmt* select = fDatabase.Prepare(
		"SELECT indexes.id, indexes.type, indexes.flags, entries.value, entries.directory,"
		" entries.name, entries.dir_path FROM indexes"
		" LEFT JOIN entries ON entries.idx = indexes.id AND entries.node = ?2"
		" WHERE indexes.name = ?1");
	if (select == nullptr)
		return fDatabase.Error();
	sqlite().bind_text(select, 1, attribute, -1, SQLITE_STATIC);
	sqlite().bind_int64(select, 2, node);
	int code = sqlite().step(select);
	if (code == SQLITE_ROW) {
		definition->id = sqlite().column_int64(select, 0);
		definition->name = attribute;
		definition->type = static_cast<uint32>(sqlite().column_int64(select, 1));
		definition->flags = static_cast<uint32>(sqlite().column_int64(select, 2));
		// Values are stored as blobs, never NULL, so NULL means no entry.
		*hadOld = sqlite().column_type(select, 3) != SQLITE_NULL;
		*oldValue = *hadOld ? sqlite_column_bytes(select, 3) : std::string();
		if (oldPlace != nullptr && *hadOld) {
			oldPlace->directory = sqlite().column_int64(select, 4);
			oldPlace->name = sqlite_column_bytes(select, 5);
			oldPlace->directoryPath = sqlite_column_bytes(select, 6);
		}
	}
	sqlite().reset(select);
	if (code == SQLITE_ROW)
		return B_OK;
	return code == SQLITE_DONE ? B_ENTRY_NOT_FOUND : status_from_sqlite(code);
}

status_t IndexStore::PutEntry(const IndexDefinition& index, const IndexEntry& entry,
	bool hadOld, const std::string& oldValue, const std::string& value)
{
	sqlite3_stmt* upsert = fDatabase.Prepare(
		"INSERT INTO entries(idx, node, directory, name, dir_path, value)"
		" VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(idx, node) DO UPDATE SET"
		" directory = excluded.directory, name = excluded.name,"
		" dir_path = excluded.dir_path, value = excluded.value");
	if (upsert == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(upsert, 1, index.id);
	sqlite().bind_int64(upsert, 2, entry.node);
	sqlite().bind_int64(upsert, 3, entry.directory);
	sqlite_bind_text(upsert, 4, entry.name);
	sqlite_bind_text(upsert, 5, entry.directoryPath);
	sqlite_bind_bytes(upsert, 6, value);
	status_t status = sqlite_run(upsert);
	if (status != B_OK)
		return status;
	Touch(index.id);
	return RecordChange(index.id, entry, hadOld, oldValue, true, value);
}

void IndexStore::Touch(int64 indexId)
{
	// The time has a resolution of seconds; rewriting the same second
	// would put the index table's page into every commit.
	sqlite3_stmt* touch = fDatabase.Prepare(
		"UPDATE indexes SET modified = ?1 WHERE id = ?2 AND modified != ?1");
	if (touch != nullptr) {
		sqlite().bind_int64(touch, 1, static_cast<int64>(time(nullptr)));
		sqlite().bind_int64(touch, 2, indexId);
		sqlite_run(touch);
	}
}

status_t IndexStore::DropEntry(int64 indexId, const IndexEntry& entry, const std::string& oldValue)
{
	sqlite3_stmt* remove = fDatabase.Prepare("DELETE FROM entries WHERE idx = ? AND node = ?");
	if (remove == nullptr)
		return fDatabase.Error();
	sqlite().bind_int64(remove, 1, indexId);
	sqlite().bind_int64(remove, 2, entry.node);
	status_t status = sqlite_run(remove);
	if (status != B_OK)
		return status;
	return RecordChange(indexId, entry, true, oldValue, false, std::string());
}

status_t IndexStore::Refresh(const char* attribute, const IndexEntry& entry,
	const AttributeReader& current, bool* changed)
{
	bool wrote = false;
	status_t result = fDatabase.WriteTransaction([&]() -> status_t {
		wrote = false;
		IndexDefinition definition;
		bool hadOld = false;
		std::string oldValue;
		IndexEntry oldPlace;
		status_t status = FindEntry(attribute, entry.node, &definition, &hadOld, &oldValue,
			&oldPlace);
		if (status == B_ENTRY_NOT_FOUND)
			return B_OK;
		if (status != B_OK)
			return status;
		// Read now, holding the write lock: a write that lands after this
		// read is followed by its writer's own refresh, which queues behind
		// this transaction and reads again.
		AttributeValue value;
		status = current(&value);
		if (status != B_OK)
			return status;
		// A value of another type is not one this index holds.
		if (!value.present || value.type != definition.type) {
			if (!hadOld)
				return B_OK;
			wrote = true;
			return DropEntry(definition.id, entry, oldValue);
		}
		if (hadOld && oldValue == value.bytes && oldPlace.directory == entry.directory
			&& oldPlace.name == entry.name && oldPlace.directoryPath == entry.directoryPath) {
			// Written all the same: the index's time says so, as before.
			Touch(definition.id);
			return B_OK;
		}
		wrote = true;
		return PutEntry(definition, entry, hadOld, oldValue, value.bytes);
	});
	if (changed != nullptr)
		*changed = result == B_OK && wrote;
	return result;
}

status_t IndexStore::NoteRemoved(const char* attribute, const IndexEntry& entry)
{
	return fDatabase.WriteTransaction([&]() -> status_t {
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

status_t IndexStore::ScanSlice(int64 indexId, std::optional<int64> afterNode, int32 limit,
	std::vector<IndexEntry>* entries, int64* sequence, std::vector<IndexChange>* changes,
	bool* pruned)
{
	if (!fDatabase.IsOpen())
		return B_NO_INIT;
	entries->clear();
	changes->clear();
	*pruned = false;
	// One read transaction: every change that made these entries what they
	// are is among the changes read with them.
	status_t status = fDatabase.Exec("BEGIN");
	if (status != B_OK)
		return status;
	if (*sequence < 0)
		status = LastSequence(sequence);
	else
		status = ChangesSince(indexId, *sequence, changes, sequence, pruned);
	if (status == B_OK)
		status = EntriesAfter(indexId, afterNode, limit, entries);
	fDatabase.Exec("COMMIT");
	return status;
}

}  // namespace platform
