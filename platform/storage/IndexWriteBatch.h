// IndexWriteBatch: while one lives, the index refreshes that follow this
// process's attribute writes on one volume share their transactions, up to
// 64 to a commit, instead of one commit each; a pass that writes thousands
// of labels (a reindex) pays a fraction of the commits. Live queries hear
// of the changes after each commit. Between a slice's first refresh and its
// commit the process holds the index database's write lock; the owner calls
// Tick as it goes (between files), which commits a slice 2 ms old, so
// writers in other processes wait about that long. A crash in between
// loses the slice's entries (the attributes stay on the files; the next
// write or reindex mends them).
//
// Threads: made and destroyed on one thread; the registry's lock
// serialises it with every other thread's writes, which join the batch
// while it is open.
#pragma once

#include <SupportDefs.h>

namespace platform {

class IndexWriteBatch {
public:
	explicit IndexWriteBatch(int32 device);
	// Commits what is left.
	~IndexWriteBatch();

	// Commits the slice when it has held the write lock for 2 ms (looked
	// at every 32nd call). Cheap: call it for every file.
	void Tick();

	IndexWriteBatch(const IndexWriteBatch&) = delete;
	IndexWriteBatch& operator=(const IndexWriteBatch&) = delete;

private:
	int32 fDevice;
	uint32 fTicks;
	bool fOpen;
};

}  // namespace platform
