// BQuery: finds the entries of one volume whose attributes match a
// predicate in the platform's query language, e.g. "'META:label'='*'" or
// "(name=*.txt) && (size>1000)".
//
// A predicate that requires an indexed attribute is answered from that
// index; one that requires only the name walks the volume (streaming, never
// crossing into other mounts). Any other predicate fails in Fetch with
// B_ENTRY_NOT_FOUND, as it would on a file system without the index. Every
// result is checked against the file system before it is returned. The
// results of an index are the index at Fetch, read a few hundred at a time,
// so a query holds that many however many files match.
//
// With a target set before Fetch, the query stays live: each later change
// made through the platform, by any process, that makes a file enter or
// leave the result is posted to the target as B_QUERY_UPDATE ("opcode"
// B_ENTRY_CREATED or B_ENTRY_REMOVED, "device", "directory", "node",
// "name", "be:directory_path", the folder's path, and "path", the entry's
// absolute path, since a ref made from the numbers alone can't be resolved
// on Linux). Live reports follow the index; queries answered by walking have
// none.
//
// Threads: a query belongs to one thread. Live reports are posted from the
// platform's query watcher thread; Clear and the destructor wait until no
// report of this query is being posted.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <EntryRef.h>
#include <Messenger.h>
#include <SupportDefs.h>

class BEntry;
class BVolume;

namespace platform {
class QueryRun;
}

class BQuery {
public:
	BQuery();
	~BQuery();

	status_t Clear();

	status_t SetVolume(const BVolume* volume);
	// B_BAD_VALUE when the predicate is malformed.
	status_t SetPredicate(const char* predicate);
	status_t SetTarget(BMessenger messenger);
	bool IsLive() const;

	// The predicate as set; `buffer` gets at most `length` bytes with a NUL.
	status_t GetPredicate(char* buffer, size_t length) const;
	size_t PredicateLength() const;
	int32 TargetDevice() const { return fDevice; }

	status_t Fetch();
	// B_OK with the next match, B_ENTRY_NOT_FOUND after the last one.
	status_t GetNextRef(entry_ref* ref);
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	// Fills up to `count` refs; returns how many, 0 at the end, or a
	// negative status.
	int32 GetNextRefs(entry_ref* refs, int32 count);

	// Reports posted by this query's live watcher that the target refused
	// (a full queue, a target that has gone), plus one each time the
	// watcher fell so far behind that changes were pruned unread.
	int64 LostUpdates() const;

	BQuery(const BQuery&) = delete;
	BQuery& operator=(const BQuery&) = delete;

private:
	int32 fDevice;
	std::string fPredicate;
	BMessenger fTarget;
	bool fHasTarget;
	std::unique_ptr<platform::QueryRun> fRun;
	std::shared_ptr<std::atomic<int64>> fLost;
};
