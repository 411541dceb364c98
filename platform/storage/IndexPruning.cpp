// Keeping the change log short: watchers read the log within milliseconds
// of a change, so what is older than a few minutes has been read by every
// reader still alive (one that was stopped for longer finds the gap and
// counts a loss, IndexStore::ChangesSince).
#include "IndexStore.h"

#include <sqlite3.h>

#include "SqliteCalls.h"

namespace platform {

namespace {

constexpr uint32 kPruneEvery = 256;
constexpr int64 kChangeLogSeconds = 120;

}  // namespace

void IndexStore::PruneChangeLog(int64 now)
{
	if (++fWrites % kPruneEvery != 0)
		return;
	// Sequence numbers are handed out in commit order, so the old rows are
	// a prefix of the log: the horizon is the first young row, found by
	// walking only the rows that go, and the delete is a rowid range. The
	// row just logged is young, so the horizon always exists and the newest
	// row is never deleted.
	sqlite3_stmt* prune = fDatabase.Prepare(
		"DELETE FROM changes WHERE seq <"
		" (SELECT seq FROM changes WHERE at >= ? ORDER BY seq LIMIT 1)");
	if (prune == nullptr)
		return;
	sqlite().bind_int64(prune, 1, now - kChangeLogSeconds);
	sqlite_run(prune);
}

}  // namespace platform
