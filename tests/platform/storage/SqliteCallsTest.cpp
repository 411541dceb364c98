// SQLite is loaded at the first database opened, not linked: the real
// library gives every call the storage kit makes; a missing or foreign one
// fails the loader with a reason that names it.
#include <gtest/gtest.h>

#include <string>

#include "../../../platform/storage/SqliteCalls.h"

TEST(SqliteCallsTest, TheRealLibraryGivesEveryCallAndOthersFailWithTheirReason)
{
	platform::SqliteCalls calls = {};
	std::string why;
	ASSERT_TRUE(platform::load_sqlite_calls("libsqlite3.so.0", &calls, &why)) << why;
	EXPECT_TRUE(why.empty()) << why;
	const void* slots[] = {(void*)calls.open_v2, (void*)calls.close, (void*)calls.busy_handler,
		(void*)calls.exec, (void*)calls.free, (void*)calls.errcode, (void*)calls.get_autocommit,
		(void*)calls.prepare_v2, (void*)calls.finalize, (void*)calls.reset,
		(void*)calls.clear_bindings, (void*)calls.step, (void*)calls.bind_int,
		(void*)calls.bind_int64, (void*)calls.bind_text, (void*)calls.bind_blob,
		(void*)calls.column_int, (void*)calls.column_int64, (void*)calls.column_type,
		(void*)calls.column_text, (void*)calls.column_bytes, (void*)calls.column_blob};
	for (const void* slot : slots)
		EXPECT_NE(slot, nullptr);
	EXPECT_EQ(platform::sqlite_calls(), &platform::sqlite()) << "the process's table is loaded";

	EXPECT_FALSE(platform::load_sqlite_calls("libhuemark-not-installed.so.0", &calls, &why));
	EXPECT_EQ(why.find("SQLite cannot be loaded ("), 0u) << why;
	EXPECT_NE(why.find("libhuemark-not-installed.so.0"), std::string::npos) << why;

	// A library that loads but is not SQLite.
	EXPECT_FALSE(platform::load_sqlite_calls("libm.so.6", &calls, &why));
	EXPECT_EQ(why, "libm.so.6 has no sqlite3_open_v2");
}
