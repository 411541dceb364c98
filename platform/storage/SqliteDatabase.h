// Internal: the storage kit's one way of talking to SQLite. A connection
// with its statements prepared once and kept by their SQL text, a busy
// handler that waits for other processes in short sleeps, and the write
// transaction that retries while another process holds the database. The
// index store's parts are written on it; SQLite's own header stays in the
// .cpp files of the kit, so no header of ours drags it into a consumer.
//
// Threads: a connection is used by one thread at a time; its owner
// serialises (SQLite is opened without its own mutexes).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <SupportDefs.h>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteDatabase {
public:
	SqliteDatabase();
	~SqliteDatabase();

	// Opens the database file at `path`, made when missing with `create`.
	status_t Open(const std::string& path, bool create);
	void Close();
	bool IsOpen() const { return fDatabase != nullptr; }

	// Runs SQL text without bindings (several statements allowed), not
	// cached: for pragmas and the schema.
	status_t Exec(const char* sql);
	// The prepared statement for `sql`, reset and unbound, or nullptr when
	// it does not compile (Error() tells why). Prepared once per
	// connection and kept, keyed by the text: equal texts share a
	// statement wherever they come from. Valid until the connection
	// closes; only one user at a time, since a reuse resets it.
	sqlite3_stmt* Prepare(const char* sql);
	// Runs one cached statement without bindings to its end.
	status_t Step(const char* sql);
	// The status of the connection's last failure.
	status_t Error() const;

	// Runs `body` (a callable returning status_t) in one write transaction.
	// BEGIN IMMEDIATE takes SQLite's write lock before `body` runs, so
	// what `body` reads of the world (not only of the database) is read
	// after every transaction that committed before it. While another
	// process holds the database the whole transaction is retried, for a
	// minute at most; any other failure rolls back and is returned.
	template <typename Body>
	status_t WriteTransaction(Body body);

	// Batches: while one is open, write transactions share one transaction,
	// begun (with BEGIN IMMEDIATE, waited for like any) by the first of
	// them and committed by CommitBatch or EndBatch. Each body runs in a
	// savepoint of its own, so a body that fails is undone alone. Between
	// the first body and the commit the connection holds the database's
	// write lock: other writers wait that long.
	void BeginBatch() { fBatch = true; }
	status_t CommitBatch();
	status_t EndBatch();
	bool InBatch() const { return fBatch; }

	SqliteDatabase(const SqliteDatabase&) = delete;
	SqliteDatabase& operator=(const SqliteDatabase&) = delete;

private:
	static int WaitWhileBusy(void* context, int attempts);
	// One try of a write transaction's frame.
	status_t Begin();
	status_t Commit();
	void RollBack();
	// Whether another try is worth it after `status`; sleeps a little.
	bool RetryAfter(status_t status, bigtime_t deadline);
	static bigtime_t Deadline();

	// Looks texts up without copying them into a key first.
	struct TextHash {
		using is_transparent = void;
		size_t operator()(std::string_view text) const
		{
			return std::hash<std::string_view>()(text);
		}
	};

	sqlite3* fDatabase;
	std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>>
		fStatements;  // by SQL text
	bigtime_t fBusySince;  // when the current wait for another process began
	bool fBatch;      // a batch is open
	bool fBatchOpen;  // and its transaction has begun
};

template <typename Body>
status_t SqliteDatabase::WriteTransaction(Body body)
{
	if (fDatabase == nullptr)
		return B_NO_INIT;
	bigtime_t deadline = Deadline();
	if (fBatch) {
		while (!fBatchOpen) {
			status_t status = Begin();
			if (status == B_OK)
				fBatchOpen = true;
			else if (!RetryAfter(status, deadline))
				return status;
		}
		status_t status = Step("SAVEPOINT batched");
		if (status != B_OK)
			return status;
		status = body();
		if (status != B_OK)
			Step("ROLLBACK TO batched");
		status_t released = Step("RELEASE batched");
		return status != B_OK ? status : released;
	}
	for (;;) {
		status_t status = Begin();
		if (status == B_OK) {
			status = body();
			if (status == B_OK)
				status = Commit();
			if (status == B_OK)
				return B_OK;
			RollBack();
		}
		if (!RetryAfter(status, deadline))
			return status;
	}
}

// The SQLite result code as a status.
status_t status_from_sqlite(int code);

// Column and binding helpers that keep bytes bytes: a zero-length blob
// binds as a blob, not NULL; a NULL column reads as empty.
std::string sqlite_column_bytes(sqlite3_stmt* statement, int column);
std::string sqlite_column_text(sqlite3_stmt* statement, int column);
void sqlite_bind_bytes(sqlite3_stmt* statement, int column, const std::string& value);
void sqlite_bind_text(sqlite3_stmt* statement, int column, const std::string& value);
// Steps a statement once and resets it; the status of the step.
status_t sqlite_run(sqlite3_stmt* statement);

}  // namespace platform
