// Internal: the process's one thread that keeps live queries current. It
// sleeps in poll() on an inotify descriptor watching each volume's notify
// file, which writers touch only after their change is committed; on a
// wake-up it reads each live query's index change log from its last
// sequence number and posts B_QUERY_UPDATE for every entry that entered or
// left the query's result.
//
// Threads: Register and Unregister may be called from any thread. All
// registrations are guarded by fLock, which the hub thread also holds while
// it posts, so once Unregister returns no report of that query is posted.
// Posting uses BMessenger::SendMessage, which never waits.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <Messenger.h>
#include <SupportDefs.h>

#include "IndexStore.h"
#include "QueryParser.h"

namespace platform {

struct LiveQuerySpec {
	int32 device = -1;
	std::string database;
	std::string notify;
	int64 indexId = -1;
	std::string attribute;
	uint32 indexType = 0;
	std::shared_ptr<const QueryNode> predicate;
	BMessenger target;
	int64 sequence = 0;  // changes after this one are reported
	std::shared_ptr<std::atomic<int64>> lost;
};

class LiveQueryHub {
public:
	static LiveQueryHub& Shared();

	status_t Register(const LiveQuerySpec& spec, int64* id);
	void Unregister(int64 id);

private:
	struct Live {
		LiveQuerySpec spec;
	};

	LiveQueryHub();
	status_t Start();
	void Run();
	void CatchUp(Live* live);
	IndexStore* StoreFor(const std::string& database);

	std::mutex fLock;
	status_t fStatus;
	int fInotifyFd;
	int fWakeFd;
	int64 fNextId;
	std::map<int64, Live> fQueries;
	std::map<std::string, int> fWatches;  // notify file -> watch descriptor
	std::map<std::string, std::unique_ptr<IndexStore>> fStores;  // hub thread's connections
	std::thread fThread;
};

}  // namespace platform
