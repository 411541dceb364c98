// Loading libsqlite3 at the first database opened.
#include "SqliteCalls.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include <sqlite3.h>

#include <LibraryCalls.h>

namespace platform {

// The table's signatures are SQLite's own.
static_assert(std::is_same_v<decltype(SqliteCalls::open_v2), decltype(&::sqlite3_open_v2)>);
// decltype does not evaluate its operand, so these checks use SQLite's header without needing the
// library at link time. A field whose type strays from the declared function stops the build
// instead of calling through a wrong signature.
static_assert(std::is_same_v<decltype(SqliteCalls::close), decltype(&::sqlite3_close)>);
static_assert(std::is_same_v<decltype(SqliteCalls::busy_handler), decltype(&::sqlite3_busy_handler)>);
static_assert(std::is_same_v<decltype(SqliteCalls::exec), decltype(&::sqlite3_exec)>);
static_assert(std::is_same_v<decltype(SqliteCalls::free), decltype(&::sqlite3_free)>);
static_assert(std::is_same_v<decltype(SqliteCalls::errcode), decltype(&::sqlite3_errcode)>);
static_assert(std::is_same_v<decltype(SqliteCalls::get_autocommit), decltype(&::sqlite3_get_autocommit)>);
static_assert(std::is_same_v<decltype(SqliteCalls::prepare_v2), decltype(&::sqlite3_prepare_v2)>);
static_assert(std::is_same_v<decltype(SqliteCalls::finalize), decltype(&::sqlite3_finalize)>);
static_assert(std::is_same_v<decltype(SqliteCalls::reset), decltype(&::sqlite3_reset)>);
static_assert(std::is_same_v<decltype(SqliteCalls::clear_bindings), decltype(&::sqlite3_clear_bindings)>);
static_assert(std::is_same_v<decltype(SqliteCalls::step), decltype(&::sqlite3_step)>);
static_assert(std::is_same_v<decltype(SqliteCalls::bind_int), decltype(&::sqlite3_bind_int)>);
static_assert(std::is_same_v<decltype(SqliteCalls::bind_int64), decltype(&::sqlite3_bind_int64)>);
static_assert(std::is_same_v<decltype(SqliteCalls::bind_text), decltype(&::sqlite3_bind_text)>);
static_assert(std::is_same_v<decltype(SqliteCalls::bind_blob), decltype(&::sqlite3_bind_blob)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_int), decltype(&::sqlite3_column_int)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_int64), decltype(&::sqlite3_column_int64)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_type), decltype(&::sqlite3_column_type)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_text), decltype(&::sqlite3_column_text)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_bytes), decltype(&::sqlite3_column_bytes)>);
static_assert(std::is_same_v<decltype(SqliteCalls::column_blob), decltype(&::sqlite3_column_blob)>);

namespace {

// The one table behind sqlite_calls and sqlite, filled through load.
CallsOnce<SqliteCalls> gCalls;

// Fixes the library name, which gives load_sqlite_calls the two-argument form handed to gCalls.
bool load(SqliteCalls* calls, std::string* why)
{
	return load_sqlite_calls("libsqlite3.so.0", calls, why);
}

}  // namespace

// Fills `calls` from the library called `name`. The table is meant for use only when this returns
// true, as a field may lack its function otherwise.
bool load_sqlite_calls(const char* name, SqliteCalls* calls, std::string* why)
{
	// The flags are dlopen's: RTLD_NOW resolves symbols at load, so a broken library fails here
	// and not in the middle of a query, and RTLD_LOCAL keeps its symbols from serving libraries
	// loaded later.
	LibraryCalls library(name, "SQLite", RTLD_NOW | RTLD_LOCAL);
	library.Find("sqlite3_open_v2", &calls->open_v2);
	library.Find("sqlite3_close", &calls->close);
	library.Find("sqlite3_busy_handler", &calls->busy_handler);
	library.Find("sqlite3_exec", &calls->exec);
	// Error messages that sqlite3_exec hands out must be released with SQLite's own free.
	library.Find("sqlite3_free", &calls->free);
	library.Find("sqlite3_errcode", &calls->errcode);
	library.Find("sqlite3_get_autocommit", &calls->get_autocommit);
	library.Find("sqlite3_prepare_v2", &calls->prepare_v2);
	// The string and the field must be paired by hand. finalize, reset, clear_bindings and step
	// share one signature, so a mix-up among them would pass the static_asserts.
	library.Find("sqlite3_finalize", &calls->finalize);
	library.Find("sqlite3_reset", &calls->reset);
	library.Find("sqlite3_clear_bindings", &calls->clear_bindings);
	library.Find("sqlite3_step", &calls->step);
	library.Find("sqlite3_bind_int", &calls->bind_int);
	library.Find("sqlite3_bind_int64", &calls->bind_int64);
	library.Find("sqlite3_bind_text", &calls->bind_text);
	library.Find("sqlite3_bind_blob", &calls->bind_blob);
	library.Find("sqlite3_column_int", &calls->column_int);
	library.Find("sqlite3_column_int64", &calls->column_int64);
	library.Find("sqlite3_column_type", &calls->column_type);
	library.Find("sqlite3_column_text", &calls->column_text);
	library.Find("sqlite3_column_bytes", &calls->column_bytes);
	library.Find("sqlite3_column_blob", &calls->column_blob);
	// The lookups above are not checked one by one; this single result stands for them all.
	return library.Done(why);
}

// Returns null when the table could not be loaded, so code about to open a database calls this one
// and handles the failure.
const SqliteCalls* sqlite_calls(std::string* why)
{
	return gCalls.Get(load, why);
}

// For code that already holds a connection or statement: it returns a reference and leaves the
// caller no failure to handle.
const SqliteCalls& sqlite()
{
	const SqliteCalls* calls = sqlite_calls();
	if (calls == nullptr) {
		// Unreachable: a statement or connection exists only once a
		// database opened, which needed the table.
		fprintf(stderr, "huemark-platform: SQLite used before it was loaded\n");
		// There is no table to refer to, and a reference cannot be null, so the process ends here.
		abort();
	}
	return *calls;
}

}  // namespace platform
