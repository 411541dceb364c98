// The label count that trusts a watched index: the watcher thread, its
// verification pass, the events it applies, and the count itself with its
// fallback to checking every result.
#include "IndexCounter.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <Entry.h>
#include <Errors.h>
#include <Query.h>
#include <Volume.h>

#include "EntryPath.h"
#include "StoredAttribute.h"

namespace platform {

namespace {

// Index entries checked per slice of the sweep: the slice is all that is
// held, and the lock is let go between slices.
constexpr int kSweepSlice = 256;

}  // namespace

IndexCounter::IndexCounter(int32 device, const char* attribute)
	: fDevice(device),
	  fAttribute(attribute),
	  fXattrName(std::string("user.") + attribute),
	  fPredicate("'" + std::string(attribute) + "'='*'"),
	  fLinuxDevice(0),
	  fHaveFiles(false),
	  fTrusted(false),
	  fNeedPass(true),
	  fCanWatch(false),
	  fPassing(false),
	  fStop(false),
	  fChanged(false),
	  fOverflows(0)
{
	// The volume's files are looked up when first needed: a volume mounted
	// a moment ago may not be in the process's mount table yet.
	fCanWatch = fWatch.Init() == B_OK;
	fWakeFd.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
	if (!fWakeFd.IsValid())
		fCanWatch = false;
	if (fCanWatch)
		fThread = std::thread([this] { Run(); });
}

IndexCounter::~IndexCounter()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		fStop = true;
	}
	Wake();
	if (fThread.joinable())
		fThread.join();
}

void IndexCounter::Wake()
{
	uint64 one = 1;
	ssize_t ignored = write(fWakeFd.Get(), &one, sizeof(one));
	(void)ignored;
}

bool IndexCounter::IsWatching()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fTrusted;
}

bool IndexCounter::CanWatch()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fCanWatch;
}

int64 IndexCounter::Overflows()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fOverflows;
}

bool IndexCounter::WaitUntilWatching(bigtime_t timeout)
{
	Hold hold(fLock);
	fTrustChanged.wait_for(hold, std::chrono::microseconds(timeout),
		[this] { return fTrusted || !fCanWatch; });
	return fTrusted;
}

status_t IndexCounter::Count(int64* count)
{
	if (count == nullptr)
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fCanWatch && fTrusted) {
			// The index the watcher vouches for must still be the volume's:
			// an index removed and made again starts empty.
			IndexDefinition index;
			if (!FindIndex(&index) || index.id != fIndex.id) {
				fTrusted = false;
				fNeedPass = true;
				Wake();
			} else {
				// Every write that ended before this call has queued its
				// event already; applied, the index holds it.
				ApplyPending();
				if (fTrusted)
					return fStore.Count(fIndex.id, count);
			}
		} else if (fCanWatch && !fPassing && !fNeedPass) {
			// No pass is running or due: the last one found no index. One
			// made since is watched from now on.
			IndexDefinition index;
			if (FindIndex(&index)) {
				fNeedPass = true;
				Wake();
			}
		}
	}
	return VerifiedCount(count);
}

status_t IndexCounter::VerifiedCount(int64* count)
{
	*count = 0;
	BVolume volume(fDevice);
	BQuery query;
	status_t status = query.SetVolume(&volume);
	if (status == B_OK)
		status = query.SetPredicate(fPredicate.c_str());
	if (status == B_OK)
		status = query.Fetch();
	// No index of the attribute: nothing is counted.
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		(*count)++;
	return B_OK;
}

bool IndexCounter::FindVolume()
{
	if (fHaveFiles)
		return true;
	struct stat root;
	if (IndexRegistry::Shared().FilesFor(fDevice, &fFiles) != B_OK
		|| lstat(fFiles.mount.mountPoint.c_str(), &root) != 0)
		return false;
	fLinuxDevice = root.st_dev;
	fHaveFiles = true;
	return true;
}

bool IndexCounter::FindIndex(IndexDefinition* index)
{
	if (!FindVolume())
		return false;
	if (!fStore.IsOpen()) {
		if (fStore.Open(fFiles.database, false) != B_OK)
			return false;
		// Events are applied by path; without the lookup no watcher runs.
		if (fStore.AddPathLookup() != B_OK) {
			GiveUp();
			return false;
		}
	}
	return fStore.Find(fAttribute.c_str(), index) == B_OK;
}

void IndexCounter::Run()
{
	Hold hold(fLock);
	while (!fStop) {
		if (fCanWatch && fNeedPass) {
			fNeedPass = false;
			Pass(hold);
			continue;
		}
		if (!fCanWatch)
			break;
		ApplyPending();
		if (fNeedPass)
			continue;
		pollfd waits[2] = {{fWatch.Descriptor(), POLLIN, 0}, {fWakeFd.Get(), POLLIN, 0}};
		hold.unlock();
		poll(waits, 2, -1);
		uint64 ignored;
		if (read(fWakeFd.Get(), &ignored, sizeof(ignored)) < 0)
			ignored = 0;
		hold.lock();
	}
}

void IndexCounter::Pass(Hold& hold)
{
	fPassing = true;
	PassSteps(hold);
	fPassing = false;
}

void IndexCounter::PassSteps(Hold& hold)
{
	fTrusted = false;
	if (!FindIndex(&fIndex)) {
		// Nothing to watch for until an index is made; a count then finds
		// none and verifies, which asks for another pass.
		fIndex = IndexDefinition();
		return;
	}
	std::vector<std::string> pending{fFiles.mount.mountPoint};
	while (!pending.empty() && !fStop && !fNeedPass && fCanWatch) {
		std::string directory = std::move(pending.back());
		pending.pop_back();
		if (WalkOne(directory, &pending) != B_OK) {
			GiveUp();
			return;
		}
		ApplyPending();
		NotifyIfChanged();
		hold.unlock();
		hold.lock();
	}
	// What the walk did not see labelled may still have an entry from
	// before the watch: every entry is checked once.
	std::optional<int64> after;
	while (!fStop && !fNeedPass && fCanWatch && SweepSlice(&after)) {
		ApplyPending();
		NotifyIfChanged();
		hold.unlock();
		hold.lock();
	}
	if (fStop || fNeedPass || !fCanWatch)
		return;
	IndexDefinition now;
	if (!FindIndex(&now) || now.id != fIndex.id) {
		fNeedPass = true;
		return;
	}
	ApplyPending();
	if (fNeedPass || !fCanWatch)
		return;
	fTrusted = true;
	fTrustChanged.notify_all();
}

status_t IndexCounter::WalkOne(const std::string& directory, std::vector<std::string>* pending)
{
	struct stat self;
	if (lstat(directory.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)
		|| self.st_dev != fLinuxDevice)
		return B_OK;
	// Watched first, read after: whatever changes in it from here on is
	// queued, and what changed before is what the reading sees.
	status_t status = fWatch.Add(directory, static_cast<int64>(self.st_ino));
	if (status != B_OK)
		return lstat(directory.c_str(), &self) == 0 ? status : B_OK;
	DIR* listing = opendir(directory.c_str());
	if (listing == nullptr)
		return B_OK;
	type_code type;
	std::string bytes;
	while (struct dirent* item = readdir(listing)) {
		const char* name = item->d_name;
		if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
			continue;
		std::string path = join_path(directory, name);
		struct stat there;
		bool statted = false;
		if (item->d_type == DT_DIR || item->d_type == DT_UNKNOWN) {
			statted = lstat(path.c_str(), &there) == 0;
			if (statted && S_ISDIR(there.st_mode) && there.st_dev == fLinuxDevice)
				pending->push_back(path);
		}
		if (read_stored_attribute(path.c_str(), fXattrName, &type, &bytes) != B_OK
			|| type != fIndex.type)
			continue;
		if (!statted && lstat(path.c_str(), &there) != 0)
			continue;
		ReconcilePath(directory, static_cast<int64>(self.st_ino), name, &there);
	}
	closedir(listing);
	return B_OK;
}

status_t IndexCounter::WalkTree(const std::string& top)
{
	std::vector<std::string> pending{top};
	while (!pending.empty()) {
		std::string directory = std::move(pending.back());
		pending.pop_back();
		status_t status = WalkOne(directory, &pending);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

bool IndexCounter::SweepSlice(std::optional<int64>* after)
{
	std::vector<IndexEntry> slice;
	if (fStore.EntriesAfter(fIndex.id, *after, kSweepSlice, &slice) != B_OK || slice.empty())
		return false;
	*after = slice.back().node;
	type_code type;
	std::string bytes;
	for (const IndexEntry& entry : slice) {
		std::string path = join_path(entry.directoryPath, entry.name);
		struct stat there;
		bool present = lstat(path.c_str(), &there) == 0 && there.st_dev == fLinuxDevice;
		if (present && static_cast<int64>(there.st_ino) == entry.node
			&& read_stored_attribute(path.c_str(), fXattrName, &type, &bytes) == B_OK
			&& type == fIndex.type && bytes == entry.value)
			continue;
		struct stat folder;
		int64 folderInode = stat(entry.directoryPath.c_str(), &folder) == 0
			? static_cast<int64>(folder.st_ino) : entry.directory;
		ReconcilePath(entry.directoryPath, folderInode, entry.name, present ? &there : nullptr);
	}
	return true;
}

void IndexCounter::ApplyPending()
{
	if (!fCanWatch)
		return;
	std::vector<DirectoryEvent> events;
	for (;;) {
		events.clear();
		bool overflowed = false;
		if (fWatch.Read(&events, &overflowed) != B_OK) {
			GiveUp();
			return;
		}
		if (overflowed) {
			// Some change was not told: only a whole pass vouches again.
			fOverflows++;
			fTrusted = false;
			fNeedPass = true;
			Wake();
			return;
		}
		if (events.empty())
			break;
		for (const DirectoryEvent& event : events) {
			Apply(event);
			if (!fCanWatch)
				return;
		}
	}
	NotifyIfChanged();
}

void IndexCounter::Apply(const DirectoryEvent& event)
{
	if (fIndex.id < 0)
		return;
	std::string path = join_path(event.directoryPath, event.name);
	if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
		bool changed = false;
		fStore.DropPath(fIndex.id, event.directoryPath, event.name, &changed);
		fChanged = fChanged || changed;
		if ((event.mask & IN_ISDIR) != 0)
			fWatch.ForgetBelow(path);
	}
	// Whatever the event said, the path is read as it is now: an event
	// applied late reads a later state, which a later event would bring
	// anyway.
	struct stat there;
	bool present = lstat(path.c_str(), &there) == 0 && there.st_dev == fLinuxDevice;
	if (present && S_ISDIR(there.st_mode) && !fWatch.IsWatched(path)) {
		if (WalkTree(path) != B_OK) {
			GiveUp();
			return;
		}
	}
	ReconcilePath(event.directoryPath, event.directory, event.name, present ? &there : nullptr);
}

void IndexCounter::ReconcilePath(const std::string& directory, int64 directoryInode,
	const std::string& name, const struct stat* there)
{
	IndexEntry entry;
	entry.node = there != nullptr ? static_cast<int64>(there->st_ino) : -1;
	entry.directory = directoryInode;
	entry.name = name;
	entry.directoryPath = directory;
	std::string path = join_path(directory, name);
	// Most events (a new file, a mode or time changed, another attribute)
	// leave the index as it is: a read tells, before any write lock.
	AttributeValue seen;
	if (there != nullptr) {
		type_code type;
		seen.present = read_stored_attribute(path.c_str(), fXattrName, &type, &seen.bytes)
			== B_OK && type == fIndex.type;
	}
	bool agrees = false;
	if (fStore.Agrees(fIndex.id, entry, seen.present, seen.bytes, &agrees) == B_OK && agrees)
		return;
	auto current = [&](AttributeValue* value) -> status_t {
		// Read under the index's write lock; a node that left the path
		// since holds nothing here (its own event follows).
		struct stat now;
		if (there == nullptr || lstat(path.c_str(), &now) != 0 || now.st_ino != there->st_ino) {
			value->present = false;
			return B_OK;
		}
		status_t read = read_stored_attribute(path.c_str(), fXattrName, &value->type,
			&value->bytes);
		value->present = read == B_OK;
		return read == B_OK || read == B_ENTRY_NOT_FOUND ? B_OK : read;
	};
	bool changed = false;
	if (fStore.Reconcile(fIndex, entry, current, &changed) == B_ENTRY_NOT_FOUND) {
		// The index was removed (and maybe made anew): only a pass over
		// the new one vouches for it.
		fTrusted = false;
		fNeedPass = true;
	}
	fChanged = fChanged || changed;
}

void IndexCounter::GiveUp()
{
	// The watch limit or the watch itself failed: from now on every count
	// checks each result, as without a watcher.
	// The watches made so far go back to the system, for other programs.
	fCanWatch = false;
	fTrusted = false;
	fWatch.Close();
	fTrustChanged.notify_all();
}

void IndexCounter::NotifyIfChanged()
{
	if (!fChanged)
		return;
	fChanged = false;
	if (!fNotifyFd.IsValid())
		fNotifyFd.Reset(open(fFiles.notify.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
	if (fNotifyFd.IsValid()) {
		// Live queries wake on any write to it; the byte means nothing.
		ssize_t ignored = pwrite(fNotifyFd.Get(), "!", 1, 0);
		(void)ignored;
	}
}

}  // namespace platform
