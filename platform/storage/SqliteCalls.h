// Internal: the SQLite calls the storage kit makes, looked up in libsqlite3
// the first time a database is opened, not linked: a program that never
// opens an index (the pop-up until a label is chosen) never loads SQLite,
// whose some 1,600 relocations the loader otherwise resolves at every
// start (Debian builds it with immediate binding).
//
// Threads: sqlite_calls may be asked from any thread; the table is filled
// once and never changes afterwards. sqlite() is for code that holds an
// open connection, so the table is known to be there.
#pragma once

#include <string>

// SQLite's types, declared only: its header stays in the .cpp files (the
// signatures below are checked against it in SqliteCalls.cpp).
struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct SqliteCalls {
	using Destructor = void (*)(void*);
	int (*open_v2)(const char* file, sqlite3** database, int flags, const char* vfs);
	int (*close)(sqlite3*);
	int (*busy_handler)(sqlite3*, int (*handler)(void*, int), void* context);
	int (*exec)(sqlite3*, const char* sql, int (*row)(void*, int, char**, char**), void* context,
		char** error);
	void (*free)(void*);
	int (*errcode)(sqlite3*);
	int (*get_autocommit)(sqlite3*);
	int (*prepare_v2)(sqlite3*, const char* sql, int bytes, sqlite3_stmt** statement,
		const char** tail);
	int (*finalize)(sqlite3_stmt*);
	int (*reset)(sqlite3_stmt*);
	int (*clear_bindings)(sqlite3_stmt*);
	int (*step)(sqlite3_stmt*);
	int (*bind_int)(sqlite3_stmt*, int index, int value);
	int (*bind_int64)(sqlite3_stmt*, int index, long long value);
	int (*bind_text)(sqlite3_stmt*, int index, const char* text, int bytes, Destructor);
	int (*bind_blob)(sqlite3_stmt*, int index, const void* data, int bytes, Destructor);
	int (*column_int)(sqlite3_stmt*, int column);
	long long (*column_int64)(sqlite3_stmt*, int column);
	int (*column_type)(sqlite3_stmt*, int column);
	const unsigned char* (*column_text)(sqlite3_stmt*, int column);
	int (*column_bytes)(sqlite3_stmt*, int column);
	const void* (*column_blob)(sqlite3_stmt*, int column);
};

// The calls, loading the library at the first ask; nullptr when it cannot
// be loaded or lacks a call (`why`, when given, says which).
const SqliteCalls* sqlite_calls(std::string* why = nullptr);

// The calls, for code past a successful open: only a loaded library gives
// a connection.
const SqliteCalls& sqlite();

// What sqlite_calls does once with libsqlite3; the tests point it at other
// names.
bool load_sqlite_calls(const char* library, SqliteCalls* calls, std::string* why);

}  // namespace platform
