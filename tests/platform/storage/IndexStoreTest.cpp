#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <map>
#include <optional>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <AppDefs.h>
#include <Errors.h>
#include <FsInfo.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "IndexDatabase.h"
#include "IndexRegistry.h"
#include "IndexStore.h"
#include "NodeTestSupport.h"
#include "VolumeTestSupport.h"

using voltest::count_labelled;
using voltest::label;

namespace {

#define REQUIRE_ROOT() \
	if (!test::running_as_root()) \
		GTEST_SKIP() << "mounting a tmpfs needs root"

}  // namespace

TEST(IndexStoreTest, CreateStatRemove)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	index_info info;
	EXPECT_EQ(fs_stat_index(device, "META:label", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fs_remove_index(device, "META:label"), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	EXPECT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_FILE_EXISTS);
	EXPECT_EQ(fs_create_index(device, "META:label", B_INT32_TYPE, 0), B_FILE_EXISTS);
	ASSERT_EQ(fs_stat_index(device, "META:label", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<uint32>(B_STRING_TYPE));
	EXPECT_EQ(info.size, 0);
	ASSERT_EQ(fs_create_index(device, "Count", B_INT32_TYPE, 0), B_OK);
	ASSERT_EQ(fs_stat_index(device, "Count", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<uint32>(B_INT32_TYPE));
	ASSERT_EQ(fs_remove_index(device, "META:label"), B_OK);
	EXPECT_EQ(fs_stat_index(device, "META:label", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fs_stat_index(device, "Count", &info), B_OK) << "the other index stays";

	EXPECT_EQ(fs_create_index(device, "", B_STRING_TYPE, 0), B_BAD_VALUE);
	EXPECT_EQ(fs_create_index(device, "x", B_RAW_TYPE, 0), B_BAD_VALUE);
	EXPECT_EQ(fs_create_index(0x7ffffff0, "x", B_STRING_TYPE, 0), B_DEVICE_NOT_FOUND);
}

TEST(IndexStoreTest, ReadOnlyVolumeRefusesIndex)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=1m");
	ASSERT_TRUE(mount.mounted());
	ASSERT_TRUE(mount.remount(MS_RDONLY));
	int32 device = dev_for_path(mount.path().c_str());
	EXPECT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_READ_ONLY_DEVICE);
}

TEST(IndexStoreTest, HoldsOnlyValuesWrittenAfterCreation)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	label(mount.file("before"), "Hot");
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	EXPECT_EQ(count_labelled(device), 0);
	label(mount.file("after"), "Hot");
	EXPECT_EQ(count_labelled(device), 1);
	// Rewriting the earlier file's label, as reindexing does, enters it.
	label(mount.file("before"), "Hot");
	EXPECT_EQ(count_labelled(device), 2);
	BNode node(mount.file("after").c_str());
	ASSERT_EQ(node.RemoveAttr("META:label"), B_OK);
	EXPECT_EQ(count_labelled(device), 1);
	// A value of another type than the index's leaves the index.
	int32 number = 5;
	BNode before(mount.file("before").c_str());
	ASSERT_EQ(before.WriteAttr("META:label", B_INT32_TYPE, 0, &number, sizeof(number)), 4);
	EXPECT_EQ(count_labelled(device), 0);
}

TEST(IndexStoreTest, TwoTmpfsMountsAndARemountAreSeparate)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount first("tmpfs", "size=4m");
	nodetest::ScopedMount second("tmpfs", "size=4m");
	ASSERT_TRUE(first.mounted() && second.mounted());
	int32 a = dev_for_path(first.path().c_str());
	int32 b = dev_for_path(second.path().c_str());
	ASSERT_EQ(fs_create_index(a, "META:label", B_STRING_TYPE, 0), B_OK);
	index_info info;
	EXPECT_EQ(fs_stat_index(b, "META:label", &info), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(fs_create_index(b, "META:label", B_STRING_TYPE, 0), B_OK);
	label(first.file("one"), "Hot");
	label(first.file("two"), "Hot");
	label(second.file("three"), "Hot");
	EXPECT_EQ(count_labelled(a), 2);
	EXPECT_EQ(count_labelled(b), 1);

	// Same place, new file system: the old index must not come back, even
	// when the kernel hands out the same device number again.
	std::string place = first.path();
	ASSERT_EQ(umount2(place.c_str(), 0), 0);
	ASSERT_EQ(mount("tmpfs", place.c_str(), "tmpfs", 0, "size=4m"), 0);
	int32 again = dev_for_path(place.c_str());
	EXPECT_EQ(fs_stat_index(again, "META:label", &info), B_ENTRY_NOT_FOUND);
	label(place + "/one", "Hot");
	EXPECT_EQ(count_labelled(again), -1) << "no index, so the query fails";
}

TEST(IndexStoreTest, ConcurrentWritersLoseNoUpdate)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(90);
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	constexpr int kWriters = 6;
	constexpr int kFilesEach = 60;
	std::vector<pid_t> children;
	for (int w = 0; w < kWriters; w++) {
		std::vector<std::string> arguments = {"burst"};
		for (int f = 0; f < kFilesEach; f++) {
			std::string path = mount.file("w" + std::to_string(w) + "-" + std::to_string(f));
			test::write_file(path, "x");
			arguments.push_back(path);
		}
		pid_t child = fork();
		if (child == 0)
			_exit(voltest::run_writer(arguments));
		children.push_back(child);
	}
	for (pid_t child : children) {
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
	}
	EXPECT_EQ(count_labelled(device), kWriters * kFilesEach);
}

// Eight processes sweep over the same files at once, as overlapping
// labelling runs do, writing string labels, values of another type and
// removals. Once they end, the index holds
// exactly the files whose attribute is a string, with the value on disk,
// whatever order their attribute writes and index updates interleaved in.
// The attributes are read raw (a C string is a string label; our header
// marks the other type) and the index straight from the database.
TEST(IndexStoreTest, ConcurrentLabellersLeaveTheIndexEqualToTheFiles)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(100);
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	constexpr int kWriters = 8;
	constexpr int kFiles = 600;
	constexpr int kChangesEach = 1200;
	std::vector<std::string> files;
	for (int f = 0; f < kFiles; f++) {
		files.push_back(mount.file("shared" + std::to_string(f)));
		ASSERT_TRUE(test::write_file(files.back(), "x"));
	}

	// All writers block on the pipe until it is closed, then start at once.
	int start[2];
	ASSERT_EQ(pipe(start), 0);
	std::string program = test::binary_path("tests/platform/storage/storage_label_writer");
	std::vector<pid_t> children;
	for (int w = 0; w < kWriters; w++) {
		std::vector<std::string> arguments = {program, "churn", std::to_string(w + 1),
			std::to_string(kChangesEach), std::to_string(start[0])};
		arguments.insert(arguments.end(), files.begin(), files.end());
		std::vector<char*> argv;
		for (std::string& argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		pid_t child = fork();
		if (child == 0) {
			close(start[1]);
			execv(program.c_str(), argv.data());
			_exit(127);
		}
		ASSERT_GT(child, 0);
		children.push_back(child);
	}
	close(start[0]);
	close(start[1]);
	for (pid_t child : children) {
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
	}

	// What the files carry.
	std::map<int64, std::string> onDisk;
	std::map<int64, std::string> names;
	for (const std::string& path : files) {
		struct stat node;
		ASSERT_EQ(lstat(path.c_str(), &node), 0);
		names[static_cast<int64>(node.st_ino)] = path;
		char value[256];
		ssize_t size = lgetxattr(path.c_str(), "user.META:label", value, sizeof(value));
		if (size < 0) {
			ASSERT_EQ(errno, ENODATA) << path;
			continue;
		}
		bool isString = size > 0 && memchr(value, '\0', static_cast<size_t>(size))
			== value + size - 1;
		if (isString)
			onDisk[static_cast<int64>(node.st_ino)] = std::string(value, static_cast<size_t>(size));
		else
			EXPECT_EQ(static_cast<unsigned char>(value[0]), 0xffu) << "neither label nor ours";
	}

	// What the index holds.
	platform::IndexStore store;
	platform::IndexDefinition index;
	ASSERT_NO_FATAL_FAILURE(indextest::open_label_index(device, &store, &index));
	std::vector<platform::IndexEntry> entries = indextest::all_entries(store, index.id);
	std::map<int64, std::string> indexed;
	for (const platform::IndexEntry& entry : entries) {
		indexed[entry.node] = entry.value;
		ASSERT_EQ(names.count(entry.node), 1u) << "an entry of no file: " << entry.name;
		EXPECT_EQ(entry.directoryPath + "/" + entry.name, names[entry.node]);
	}

	EXPECT_FALSE(onDisk.empty()) << "the writers left no label at all";
	for (const auto& [node, value] : onDisk) {
		auto found = indexed.find(node);
		if (found == indexed.end())
			ADD_FAILURE() << names[node] << " carries \"" << value.c_str() << "\" but is not indexed";
		else
			EXPECT_EQ(found->second, value) << names[node] << ": the index holds a stale value";
	}
	for (const auto& [node, value] : indexed) {
		if (onDisk.count(node) == 0)
			ADD_FAILURE() << names[node] << " is indexed with \"" << value.c_str()
						  << "\" but carries no label";
	}
	EXPECT_EQ(indexed.size(), onDisk.size());
}

// The change log is pruned of rows older than a few minutes while writes go
// on. Rows are aged by hand here; a live query running across the prune
// must still hear of every change, and the index itself must lose nothing.
TEST(IndexStoreTest, PruningTheChangeLogKeepsWhatLiveQueriesStillRead)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(90);
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	constexpr int kOld = 20;
	constexpr int kNew = 300;  // more than one pruning period of writes
	for (int i = 0; i < kOld; i++)
		label(mount.file("old" + std::to_string(i)), "Hot");

	indextest::IndexDatabase database(device);
	ASSERT_TRUE(database.IsOpen());
	auto count = [&database](const char* sql) { return database.Integer(sql); };
	ASSERT_EQ(database.Execute("UPDATE changes SET at = 0"), SQLITE_OK);
	ASSERT_EQ(count("SELECT count(*) FROM changes WHERE at = 0"), kOld);

	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(query.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	int fetched = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		fetched++;
	EXPECT_EQ(fetched, kOld);

	// In batches the collector's queue holds, each waited for: a collector
	// kept off the processor by load would otherwise overflow its queue,
	// a loss this test is not about. The prune falls inside a batch.
	constexpr int kBatch = 50;
	static_assert(kNew % kBatch == 0 && kBatch < B_LOOPER_PORT_DEFAULT_CAPACITY);
	for (int written = 0; written < kNew;) {
		for (int i = 0; i < kBatch; i++, written++)
			label(mount.file("new" + std::to_string(written)), "Cold");
		ASSERT_TRUE(collector.looper->WaitFor([written](const std::vector<BMessage>& messages) {
			return voltest::count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) == written;
		}, 30000)) << "updates lost across the prune: "
			<< voltest::count_opcode(collector.looper->Messages(), B_QUERY_UPDATE,
				   B_ENTRY_CREATED) << " of " << written;
	}
	EXPECT_EQ(query.LostUpdates(), 0);

	EXPECT_EQ(count("SELECT count(*) FROM changes WHERE at = 0"), 0) << "old rows were kept";
	EXPECT_EQ(count("SELECT count(*) FROM changes"), kNew) << "young rows were pruned";
	// Sequence numbers go on from where the log was, not from its rows.
	EXPECT_EQ(count("SELECT max(seq) FROM changes"), kOld + kNew);
	EXPECT_EQ(count_labelled(device), kOld + kNew);
}

// Changes pruned before a live query read them (the query's process was
// stopped for longer than the log keeps changes) cannot be reported, but
// the loss must not pass unnoticed. The rows another process wrote and the
// pruning are made by hand here, without waking the query.
TEST(IndexStoreTest, ALiveQueryLeftBehindByThePruneCountsALoss)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	label(mount.file("first"), "Hot");

	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(query.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);

	// One transaction, as the other process's writes and the prune would
	// each be: the hub catches up once on its own after registering, and
	// reading the first row before the delete would step over the gap.
	const char* sql =
		"BEGIN IMMEDIATE;"
		"INSERT INTO changes(seq, idx, node, directory, name, dir_path, had_old, has_new, at)"
		" SELECT max(seq) + 1, 999, 1, 1, 'gone', '/', 0, 0, 0 FROM changes;"
		"INSERT INTO changes(seq, idx, node, directory, name, dir_path, had_old, has_new, at)"
		" SELECT max(seq) + 1, 999, 2, 1, 'kept', '/', 0, 0, 0 FROM changes;"
		"DELETE FROM changes WHERE seq = (SELECT max(seq) - 1 FROM changes);"
		"COMMIT;";
	// Closed again at once, as the other process would.
	ASSERT_EQ(indextest::IndexDatabase(device).Execute(sql), SQLITE_OK);

	// The next change wakes the query, which finds the gap before it.
	label(mount.file("second"), "Hot");
	ASSERT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return voltest::count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) == 1;
	})) << "the change after the gap must still be reported";
	EXPECT_EQ(query.LostUpdates(), 1);
}

// A live query starts at the newest change of the volume's log, whichever
// index made it. Removing that index must not let the next change of
// another index get a sequence number the query has already passed.
TEST(IndexStoreTest, RemovingAnIndexNeverHidesLaterChangesOfAnother)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=4m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	ASSERT_EQ(fs_create_index(device, "Other:note", B_STRING_TYPE, 0), B_OK);
	for (int i = 0; i < 5; i++) {
		std::string path = mount.file("note" + std::to_string(i));
		test::write_file(path, "x");
		BNode node(path.c_str());
		ASSERT_EQ(node.WriteAttr("Other:note", B_STRING_TYPE, 0, "n", 2), 2);
	}

	voltest::RunningCollector collector;
	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("'META:label'='*'"), B_OK);
	ASSERT_EQ(query.SetTarget(collector.Messenger()), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	ASSERT_EQ(fs_remove_index(device, "Other:note"), B_OK);

	label(mount.file("labelled"), "Hot");
	EXPECT_TRUE(collector.looper->WaitFor([](const std::vector<BMessage>& messages) {
		return voltest::count_opcode(messages, B_QUERY_UPDATE, B_ENTRY_CREATED) == 1;
	})) << "the label written after the removal was not reported";
}

// A reindex rewrites labels unchanged: an entry that already holds the value
// at the file's place is left alone and nothing is logged, so the commit has
// nothing to write; a new value, or the same value at a place the index has
// wrong (a rename it did not hear of), is still written and logged.
TEST(IndexStoreTest, ARewriteOfTheSameValueAtTheSamePlaceLogsNothing)
{
	REQUIRE_ROOT();
	test::Watchdog watchdog(60);
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::string first = mount.file("first");
	label(first, "Hot");

	indextest::IndexDatabase database(device);
	ASSERT_TRUE(database.IsOpen());
	auto text = [&database](const char* sql) { return database.Text(sql); };
	auto logged = [&] { return text("SELECT count(*) FROM changes"); };
	const char* entry = "SELECT name || ' ' || value FROM entries";
	ASSERT_EQ(logged(), "1");

	label(first, "Hot");
	EXPECT_EQ(logged(), "1") << "the same value at the same place was logged again";
	EXPECT_EQ(text(entry), "first Hot");

	// Renamed behind the index's back: the place is wrong, the value the same.
	std::string second = mount.file("second");
	ASSERT_EQ(rename(first.c_str(), second.c_str()), 0);
	label(second, "Hot");
	EXPECT_EQ(logged(), "2");
	EXPECT_EQ(text(entry), "second Hot");

	label(second, "Cold");
	EXPECT_EQ(logged(), "3");
	EXPECT_EQ(text(entry), "second Cold");
	EXPECT_EQ(count_labelled(device), 1);
}

// Inode numbers past 2^63 are kept negative: reading an index in slices
// from its first entry must reach them too, whichever reader slices it.
TEST(IndexStoreTest, SlicesFromTheFirstEntryReachNodesKeptNegative)
{
	REQUIRE_ROOT();
	nodetest::ScopedMount mount("tmpfs", "size=16m");
	ASSERT_TRUE(mount.mounted());
	int32 device = dev_for_path(mount.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	for (const char* name : {"a", "b", "c", "huge"})
		ASSERT_NO_FATAL_FAILURE(label(mount.file(name), "Hot"));
	{
		indextest::IndexDatabase database(device);
		ASSERT_TRUE(database.IsOpen());
		ASSERT_EQ(database.Execute(
			"UPDATE entries SET node = -9223372036854775000 WHERE name = 'huge'"), SQLITE_OK);
	}

	platform::IndexStore store;
	platform::IndexDefinition index;
	ASSERT_NO_FATAL_FAILURE(indextest::open_label_index(device, &store, &index));

	// Two at a time, each reader as it slices.
	auto read_all = [&](auto slice) {
		std::vector<std::string> names;
		std::optional<int64> after;
		std::vector<platform::IndexEntry> entries;
		while (slice(after, &entries) == B_OK && !entries.empty()) {
			for (const platform::IndexEntry& entry : entries)
				names.push_back(entry.name);
			after = entries.back().node;
		}
		return names;
	};
	std::vector<std::string> expected = {"huge", "a", "b", "c"};
	EXPECT_EQ(read_all([&](std::optional<int64> after, std::vector<platform::IndexEntry>* out) {
		return store.EntriesAfter(index.id, after, 2, out);
	}), expected);
	int64 sequence = -1;
	EXPECT_EQ(read_all([&](std::optional<int64> after, std::vector<platform::IndexEntry>* out) {
		std::vector<platform::IndexChange> changes;
		bool pruned;
		return store.ScanSlice(index.id, after, 2, out, &sequence, &changes, &pruned);
	}), expected);
}
