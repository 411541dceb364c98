// A volume's index database opened straight with SQLite, as another process
// would: for tests that look at (or change) what the index store wrote. And
// the store itself opened on a volume's label index, for tests that read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <Errors.h>

#include "IndexRegistry.h"
#include "IndexStore.h"

namespace indextest {

class IndexDatabase {
public:
	explicit IndexDatabase(int32 device)
	{
		platform::VolumeIndexFiles files;
		if (platform::IndexRegistry::Shared().FilesFor(device, &files) != B_OK)
			return;
		if (sqlite3_open(files.database.c_str(), &fDatabase) != SQLITE_OK) {
			sqlite3_close(fDatabase);
			fDatabase = nullptr;
			return;
		}
		sqlite3_busy_timeout(fDatabase, 5000);
	}
	~IndexDatabase() { sqlite3_close(fDatabase); }
	IndexDatabase(const IndexDatabase&) = delete;
	IndexDatabase& operator=(const IndexDatabase&) = delete;

	bool IsOpen() const { return fDatabase != nullptr; }
	// SQLITE_OK when every statement ran.
	int Execute(const char* sql) const { return sqlite3_exec(fDatabase, sql, nullptr, nullptr, nullptr); }

	// The first column of the first row; -1 when there is none.
	int64 Integer(const char* sql) const
	{
		sqlite3_stmt* statement = nullptr;
		int64 result = -1;
		if (sqlite3_prepare_v2(fDatabase, sql, -1, &statement, nullptr) == SQLITE_OK
			&& sqlite3_step(statement) == SQLITE_ROW)
			result = sqlite3_column_int64(statement, 0);
		sqlite3_finalize(statement);
		return result;
	}

	// The first column of the first row as text up to its first NUL (the
	// values are C strings); "?" when there is none.
	std::string Text(const char* sql) const
	{
		sqlite3_stmt* statement = nullptr;
		std::string result = "?";
		if (sqlite3_prepare_v2(fDatabase, sql, -1, &statement, nullptr) == SQLITE_OK
			&& sqlite3_step(statement) == SQLITE_ROW)
			result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
		sqlite3_finalize(statement);
		return result;
	}

private:
	sqlite3* fDatabase = nullptr;
};

// Opens `store` on the database of volume `device` and finds its label
// index; fails the test otherwise (call it under ASSERT_NO_FATAL_FAILURE).
inline void open_label_index(int32 device, platform::IndexStore* store,
	platform::IndexDefinition* index)
{
	platform::VolumeIndexFiles files;
	ASSERT_EQ(platform::IndexRegistry::Shared().FilesFor(device, &files), B_OK);
	ASSERT_EQ(store->Open(files.database, false), B_OK);
	ASSERT_EQ(store->Find("META:label", index), B_OK);
}

// Every entry of the index, read a slice at a time as the platform reads it.
inline std::vector<platform::IndexEntry> all_entries(platform::IndexStore& store, int64 indexId)
{
	std::vector<platform::IndexEntry> all, slice;
	std::optional<int64> after;
	while (store.EntriesAfter(indexId, after, 256, &slice) == B_OK && !slice.empty()) {
		after = slice.back().node;
		all.insert(all.end(), slice.begin(), slice.end());
	}
	return all;
}

}  // namespace indextest
