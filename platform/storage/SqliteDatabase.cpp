// The SQLite connection of the storage kit: statements kept by their text,
// short busy waits, and the retried write transaction.
#include "SqliteDatabase.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <unistd.h>

#include <sqlite3.h>

#include <Errors.h>

#include "SqliteCalls.h"

namespace platform {

namespace {

// How long a write waits for other processes' transactions in all, and how
// long the busy handler waits each time before the transaction is retried.
constexpr bigtime_t kWriteDeadline = 60000000;
constexpr bigtime_t kBusyTimeout = 5000000;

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

std::string sqlite_column_bytes(sqlite3_stmt* statement, int column)
{
	const void* data = sqlite().column_blob(statement, column);
	int size = sqlite().column_bytes(statement, column);
	if (data == nullptr || size <= 0)
		return std::string();
	return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string sqlite_column_text(sqlite3_stmt* statement, int column)
{
	const unsigned char* text = sqlite().column_text(statement, column);
	return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void sqlite_bind_bytes(sqlite3_stmt* statement, int column, const std::string& value)
{
	sqlite().bind_blob(statement, column, value.data(), static_cast<int>(value.size()),
		SQLITE_TRANSIENT);
}

void sqlite_bind_text(sqlite3_stmt* statement, int column, const std::string& value)
{
	sqlite().bind_text(statement, column, value.c_str(), static_cast<int>(value.size()),
		SQLITE_TRANSIENT);
}

status_t sqlite_run(sqlite3_stmt* statement)
{
	int code = sqlite().step(statement);
	sqlite().reset(statement);
	return status_from_sqlite(code);
}

SqliteDatabase::SqliteDatabase()
	: fDatabase(nullptr), fBusySince(0), fBatch(false), fBatchOpen(false)
{
}

SqliteDatabase::~SqliteDatabase()
{
	Close();
}

void SqliteDatabase::Close()
{
	// What a batch wrote is kept, not rolled back with the connection.
	if (fDatabase != nullptr)
		CommitBatch();
	fBatch = false;
	for (auto& cached : fStatements)
		sqlite().finalize(cached.second);
	fStatements.clear();
	if (fDatabase != nullptr)
		sqlite().close(fDatabase);
	fDatabase = nullptr;
}

status_t SqliteDatabase::Open(const std::string& path, bool create)
{
	Close();
	if (!create && access(path.c_str(), F_OK) != 0)
		return B_ENTRY_NOT_FOUND;
	// SQLite is loaded here, at the first database a process opens.
	std::string why;
	if (sqlite_calls(&why) == nullptr) {
		static std::once_flag said;
		std::call_once(said, [&] {
			fprintf(stderr, "huemark-platform: label indexes not available: %s\n", why.c_str());
		});
		return B_NOT_SUPPORTED;
	}
	int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
	int code = sqlite().open_v2(path.c_str(), &fDatabase, flags, nullptr);
	if (code != SQLITE_OK) {
		Close();
		return status_from_sqlite(code);
	}
	sqlite().busy_handler(fDatabase, &SqliteDatabase::WaitWhileBusy, this);
	return B_OK;
}

int SqliteDatabase::WaitWhileBusy(void* context, int attempts)
{
	// SQLite's own timeout handler sleeps 1, 2, 5 ... 100 ms between tries,
	// while another writer's commit holds the lock for some 30 us: with four
	// writers at once single writes waited half a second. Short sleeps keep
	// every writer's turn near the length of the queue ahead of it.
	SqliteDatabase* database = static_cast<SqliteDatabase*>(context);
	bigtime_t now = system_time();
	if (attempts == 0)
		database->fBusySince = now;
	else if (now - database->fBusySince > kBusyTimeout)
		return 0;
	snooze(std::min<bigtime_t>(20 * (attempts + 1), 500));
	return 1;
}

status_t SqliteDatabase::Exec(const char* sql)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	char* message = nullptr;
	int code = sqlite().exec(fDatabase, sql, nullptr, nullptr, &message);
	sqlite().free(message);
	return status_from_sqlite(code);
}

sqlite3_stmt* SqliteDatabase::Prepare(const char* sql)
{
	if (fDatabase == nullptr)
		return nullptr;
	// Keyed by the text, not its address: two callers spelling the same
	// statement share it, and a text built at run time finds its statement
	// again instead of preparing one per call.
	auto found = fStatements.find(std::string_view(sql));
	if (found != fStatements.end()) {
		sqlite().reset(found->second);
		sqlite().clear_bindings(found->second);
		return found->second;
	}
	sqlite3_stmt* statement = nullptr;
	if (sqlite().prepare_v2(fDatabase, sql, -1, &statement, nullptr) != SQLITE_OK)
		return nullptr;
	fStatements.emplace(sql, statement);
	return statement;
}

status_t SqliteDatabase::Error() const
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	status_t status = status_from_sqlite(sqlite().errcode(fDatabase));
	return status == B_OK ? B_ERROR : status;
}

status_t SqliteDatabase::Step(const char* sql)
{
	// Kept prepared: parsing BEGIN and COMMIT anew cost a tenth of a write.
	sqlite3_stmt* statement = Prepare(sql);
	if (statement == nullptr)
		return Error();
	return sqlite_run(statement);
}

status_t SqliteDatabase::CommitBatch()
{
	if (!fBatchOpen)
		return B_OK;
	fBatchOpen = false;
	status_t status = Commit();
	if (status != B_OK)
		RollBack();
	return status;
}

status_t SqliteDatabase::EndBatch()
{
	status_t status = CommitBatch();
	fBatch = false;
	return status;
}

status_t SqliteDatabase::Begin()
{
	return Step("BEGIN IMMEDIATE");
}

status_t SqliteDatabase::Commit()
{
	return Step("COMMIT");
}

void SqliteDatabase::RollBack()
{
	if (!sqlite().get_autocommit(fDatabase))
		Step("ROLLBACK");
}

bigtime_t SqliteDatabase::Deadline()
{
	return system_time() + kWriteDeadline;
}

bool SqliteDatabase::RetryAfter(status_t status, bigtime_t deadline)
{
	// Only contention is retried; the busy handler already waited, so this
	// runs a few times at most under heavy load.
	if (status != B_BUSY || system_time() >= deadline)
		return false;
	snooze(500);
	return true;
}

}  // namespace platform
