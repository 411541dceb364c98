// Reading the change log by sequence number after a notification written
// after COMMIT means a wake-up always finds its change visible, and the hub
// never has to retry while the writer is still committing.
#include "LiveQueryHub.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <AppDefs.h>
#include <Errors.h>
#include <FileDescriptor.h>
#include <Message.h>
#include <NodeMonitor.h>

#include "QueryEvaluator.h"

namespace platform {

LiveQueryHub& LiveQueryHub::Shared()
{
	// Never destroyed: the hub thread runs until the process ends.
	static LiveQueryHub* hub = new LiveQueryHub;
	return *hub;
}

LiveQueryHub::LiveQueryHub()
	: fStatus(B_NO_INIT), fInotifyFd(-1), fWakeFd(-1), fNextId(1)
{
}

status_t LiveQueryHub::Start()
{
	if (fStatus != B_NO_INIT)
		return fStatus;
	fInotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fInotifyFd < 0)
		return fStatus = status_from_errno(errno);
	fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fWakeFd < 0)
		return fStatus = status_from_errno(errno);
	try {
		fThread = std::thread(&LiveQueryHub::Run, this);
		fThread.detach();
	} catch (const std::system_error&) {
		return fStatus = B_NO_MEMORY;
	}
	return fStatus = B_OK;
}

status_t LiveQueryHub::Register(const LiveQuerySpec& spec, int64* id)
{
	std::lock_guard<std::mutex> hold(fLock);
	status_t status = Start();
	if (status != B_OK)
		return status;
	if (fWatches.find(spec.notify) == fWatches.end()) {
		// The file must exist to be watched; writers create it too.
		platform::FileDescriptor made(open(spec.notify.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
		if (!made)
			return status_from_errno(errno);
		made.Reset();
		int watch = inotify_add_watch(fInotifyFd, spec.notify.c_str(), IN_MODIFY);
		if (watch < 0)
			return status_from_errno(errno);
		fWatches[spec.notify] = watch;
	}
	*id = fNextId++;
	fQueries[*id] = Live{spec};
	// Changes between the query's scan and the watch are caught up at once.
	uint64_t one = 1;
	ssize_t ignored = write(fWakeFd, &one, sizeof(one));
	(void)ignored;
	return B_OK;
}

void LiveQueryHub::Unregister(int64 id)
{
	std::lock_guard<std::mutex> hold(fLock);
	fQueries.erase(id);
}

IndexStore* LiveQueryHub::StoreFor(const std::string& database)
{
	auto found = fStores.find(database);
	if (found != fStores.end())
		return found->second.get();
	auto store = std::make_unique<IndexStore>();
	if (store->Open(database, false) != B_OK)
		return nullptr;
	IndexStore* result = store.get();
	fStores[database] = std::move(store);
	return result;
}

void LiveQueryHub::CatchUp(Live* live)
{
	IndexStore* store = StoreFor(live->spec.database);
	if (store == nullptr)
		return;
	std::vector<IndexChange> changes;
	int64 examined = live->spec.sequence;
	bool pruned = false;
	if (store->ChangesSince(live->spec.indexId, live->spec.sequence, &changes, &examined,
			&pruned) != B_OK)
		return;
	const LiveQuerySpec& spec = live->spec;
	// A query left behind for longer than the log keeps its changes cannot
	// tell what it missed; it says that it missed something.
	if (pruned && spec.lost)
		spec.lost->fetch_add(1);
	for (const IndexChange& change : changes) {
		live->spec.sequence = change.sequence;
		std::string path = change.entry.directoryPath
			+ (change.entry.directoryPath == "/" ? "" : "/") + change.entry.name;
		auto sourceFor = [&](bool present, const std::string& value) {
			return [&, present](const std::string& attribute, uint32* type, std::string* bytes) {
				if (attribute == spec.attribute) {
					*type = spec.indexType;
					*bytes = value;
					return present;
				}
				if (attribute == "name") {
					*type = B_STRING_TYPE;
					*bytes = change.entry.name;
					return true;
				}
				return QueryEvaluator::ReadAttribute(path, attribute, B_STRING_TYPE, type, bytes);
			};
		};
		bool was = change.hadOld
			&& QueryEvaluator::Matches(*spec.predicate, sourceFor(true, change.oldValue));
		bool is = change.hasNew
			&& QueryEvaluator::Matches(*spec.predicate, sourceFor(true, change.newValue));
		if (was == is)
			continue;
		BMessage update(B_QUERY_UPDATE);
		update.AddInt32("opcode", is ? B_ENTRY_CREATED : B_ENTRY_REMOVED);
		update.AddInt32("device", spec.device);
		update.AddInt64("directory", change.entry.directory);
		update.AddInt64("node", change.entry.node);
		update.AddString("name", change.entry.name.c_str());
		update.AddString("be:directory_path", change.entry.directoryPath.c_str());
		// The entry's absolute path as it was written: Linux can't open a
		// directory by its inode, so a receiver could not resolve the ref
		// from the numbers alone.
		update.AddString("path", path.c_str());
		if (spec.target.SendMessage(&update) != B_OK && spec.lost)
			spec.lost->fetch_add(1);
	}
	if (examined > live->spec.sequence)
		live->spec.sequence = examined;
}

void LiveQueryHub::Run()
{
	for (;;) {
		struct pollfd watched[2] = {{fInotifyFd, POLLIN, 0}, {fWakeFd, POLLIN, 0}};
		if (poll(watched, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		char events[4096];
		while (read(fInotifyFd, events, sizeof(events)) > 0) {
		}
		uint64_t count;
		ssize_t ignored = read(fWakeFd, &count, sizeof(count));
		(void)ignored;
		std::lock_guard<std::mutex> hold(fLock);
		for (auto& item : fQueries)
			CatchUp(&item.second);
	}
}

}  // namespace platform
