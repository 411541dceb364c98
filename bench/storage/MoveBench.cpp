// What the index store pays to carry a file's entries along when the file is
// renamed, on an index of N entries (100,000 unless given): IndexStore::
// NoteMoved as it is, against the two statements it ran before (a delete of
// the entries the move replaced and an update of the moved node's, both
// naming no index, so SQLite scans every entry), run on the same database
// through a second connection. The two alternate in blocks, in one process;
// the table gives the median per rename and the ratio before / now, and the
// one-time cost of adding the path lookup to a database made without it.
//
// Run: bench_MoveBench [--renames R] [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <TypeConstants.h>

#include "IndexStore.h"

namespace {

constexpr int kPerDirectory = 1000;
constexpr int kBlock = 25;

double now_us()
{
	return std::chrono::duration<double, std::micro>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

bool exec(sqlite3* db, const char* sql)
{
	char* error = nullptr;
	if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
		fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "?");
		sqlite3_free(error);
		return false;
	}
	return true;
}

std::string directory_of(int node)
{
	return "/vol/d" + std::to_string(node / kPerDirectory);
}

// The entries of one label index: node i is file "f<i>" in its directory.
bool fill(sqlite3* db, int64 index, int count)
{
	if (!exec(db, "BEGIN IMMEDIATE"))
		return false;
	sqlite3_stmt* insert = nullptr;
	sqlite3_prepare_v2(db,
		"INSERT INTO entries(idx, node, directory, name, dir_path, value) VALUES(?, ?, ?, ?, ?, ?)",
		-1, &insert, nullptr);
	for (int i = 0; i < count; i++) {
		std::string name = "f" + std::to_string(i);
		std::string path = directory_of(i);
		sqlite3_bind_int64(insert, 1, index);
		sqlite3_bind_int64(insert, 2, 1000000 + i);
		sqlite3_bind_int64(insert, 3, i / kPerDirectory + 1);
		sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_bind_text(insert, 5, path.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_bind_blob(insert, 6, "red", 4, SQLITE_STATIC);
		if (sqlite3_step(insert) != SQLITE_DONE)
			return false;
		sqlite3_reset(insert);
	}
	sqlite3_finalize(insert);
	return exec(db, "COMMIT");
}

// The rename as the store did it before: the same two changes, through
// statements that name no index.
bool rename_before(sqlite3* db, sqlite3_stmt* replaced, sqlite3_stmt* moved,
	const platform::IndexEntry& to)
{
	if (!exec(db, "BEGIN IMMEDIATE"))
		return false;
	sqlite3_bind_text(replaced, 1, to.directoryPath.c_str(), -1, SQLITE_TRANSIENT);
	sqlite3_bind_text(replaced, 2, to.name.c_str(), -1, SQLITE_TRANSIENT);
	sqlite3_bind_int64(replaced, 3, to.node);
	bool ok = sqlite3_step(replaced) == SQLITE_DONE;
	sqlite3_reset(replaced);
	sqlite3_bind_int64(moved, 1, to.directory);
	sqlite3_bind_text(moved, 2, to.name.c_str(), -1, SQLITE_TRANSIENT);
	sqlite3_bind_text(moved, 3, to.directoryPath.c_str(), -1, SQLITE_TRANSIENT);
	sqlite3_bind_int64(moved, 4, to.node);
	ok = ok && sqlite3_step(moved) == SQLITE_DONE;
	sqlite3_reset(moved);
	return exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
}

}  // namespace

int main(int argc, char** argv)
{
	int renames = 200;
	int count = 100000;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--renames") == 0 && i + 1 < argc)
			renames = atoi(argv[++i]);
		else
			count = atoi(argv[i]);
	}
	char folder[] = "/tmp/movebench.XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return 1;
	std::string path = std::string(folder) + "/index.db";

	platform::IndexStore store;
	platform::IndexDefinition label;
	if (store.Open(path, true) != B_OK || store.Create("huemark:label", B_STRING_TYPE, 0) != B_OK
		|| store.Find("huemark:label", &label) != B_OK) {
		fprintf(stderr, "cannot make the index store at %s\n", path.c_str());
		return 1;
	}
	sqlite3* raw = nullptr;
	if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK || !exec(raw, "PRAGMA synchronous=NORMAL")
		|| !exec(raw, "PRAGMA busy_timeout=60000") || !fill(raw, label.id, count)) {
		fprintf(stderr, "cannot fill %s\n", path.c_str());
		return 1;
	}

	// Node i is renamed from f<i> to g<i> and back, one file per rename.
	auto target = [&](int round) {
		int node = (round * 7919) % count;
		platform::IndexEntry to;
		to.node = 1000000 + node;
		to.directory = node / kPerDirectory + 1;
		to.directoryPath = directory_of(node);
		to.name = ((round / count) % 2 == 0 ? "g" : "f") + std::to_string(node);
		return to;
	};

	// The first rename adds the path lookup to this database made without it.
	double first = now_us();
	platform::IndexEntry warm = target(0);
	warm.name = "f" + std::to_string(warm.node - 1000000);
	if (store.NoteMoved(warm.directoryPath + "/" + warm.name, warm, false) != B_OK)
		return 1;
	double firstMove = now_us() - first;

	sqlite3_stmt* replaced = nullptr;
	sqlite3_stmt* moved = nullptr;
	sqlite3_prepare_v2(raw, "DELETE FROM entries WHERE dir_path = ? AND name = ? AND node != ?", -1,
		&replaced, nullptr);
	sqlite3_prepare_v2(raw, "UPDATE entries SET directory = ?, name = ?, dir_path = ? WHERE node = ?",
		-1, &moved, nullptr);

	std::vector<double> before, now;
	int round = 1;
	while ((int)now.size() < renames) {
		for (int i = 0; i < kBlock; i++, round++) {
			platform::IndexEntry to = target(round);
			double start = now_us();
			if (store.NoteMoved(to.directoryPath + "/x", to, false) != B_OK)
				return 1;
			now.push_back(now_us() - start);
		}
		for (int i = 0; i < kBlock; i++, round++) {
			platform::IndexEntry to = target(round);
			double start = now_us();
			if (!rename_before(raw, replaced, moved, to))
				return 1;
			before.push_back(now_us() - start);
		}
	}
	sqlite3_finalize(replaced);
	sqlite3_finalize(moved);
	sqlite3_close(raw);

	printf("renames of one file on an index of %d entries (%d each, medians)\n", count, renames);
	printf("%-34s %12s\n", "", "us/rename");
	printf("%-34s %12.1f\n", "before (statements naming no index)", median(before));
	printf("%-34s %12.1f\n", "now (IndexStore::NoteMoved)", median(now));
	printf("%-34s %12.1f\n", "ratio before / now", median(before) / median(now));
	printf("%-34s %12.1f\n", "first rename, adds the path lookup", firstMove);
	std::filesystem::remove_all(folder);
	return 0;
}
