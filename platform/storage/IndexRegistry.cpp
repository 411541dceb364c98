// The process-wide registry behind fs_create_index and the attribute-write
// hooks (those in IndexRegistryWrites.cpp): volumes, their keys and
// catalogs, and creating and removing indexes. A write to an attribute
// without an index compares the shared generation and, at most every few
// milliseconds, costs one poll() of the mount table and one stat() of the
// index directory, which tell whether a mount or a catalog changed.
#include "IndexRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <Errors.h>
#include <FindDirectory.h>
#include <Path.h>
#include <TypeConstants.h>

namespace platform {

namespace {

constexpr const char* kCatalogMagic = "huemark-index-catalog 1";
constexpr bigtime_t kMountPollInterval = 2000;

status_t make_directories(const std::string& path)
{
	for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
		std::string part = path.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == std::string::npos)
			return B_OK;
	}
}

bool valid_index_name(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	size_t length = strnlen(name, B_ATTR_NAME_LENGTH);
	return length < B_ATTR_NAME_LENGTH && strchr(name, '\n') == nullptr;
}

bool indexable_type(uint32 type)
{
	switch (type) {
		case B_STRING_TYPE:
		case B_MIME_STRING_TYPE:
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_FLOAT_TYPE:
		case B_DOUBLE_TYPE:
		case B_TIME_TYPE:
			return true;
		default:
			return false;
	}
}

}  // namespace

IndexRegistry& IndexRegistry::Shared()
{
	// Never destroyed: hooks may run from other threads while the process
	// exits.
	static IndexRegistry* instance = new IndexRegistry;
	return *instance;
}

IndexRegistry::IndexRegistry()
	: fStatus(B_NO_INIT), fGeneration(nullptr),
	  fSeenGeneration(0), fLastPoll(0)
{
}

IndexRegistry::~IndexRegistry()
{
	DropStates();
	if (fGeneration != nullptr)
		munmap(fGeneration, sizeof(uint64));
}

status_t IndexRegistry::IndexDirectory(std::string* path)
{
	BPath data;
	status_t status = find_directory(B_USER_DATA_DIRECTORY, &data, false);
	if (status != B_OK)
		return status;
	*path = std::string(data.Path()) + "/huemark-platform/indexes";
	return B_OK;
}

status_t IndexRegistry::KeyFor(const MountEntry& mount, std::string* key)
{
	struct statfs fs;
	if (statfs(mount.mountPoint.c_str(), &fs) != 0)
		return status_from_errno(errno);
	// These derive f_fsid from the UUID in their super block, which names
	// the file system alone. The root's birth time must then stay out of
	// the key: a bind mount of a subdirectory shows another directory's.
	static const char* const kUuidFsid[] = {"ext2", "ext3", "ext4", "btrfs", "f2fs"};
	bool uuidFsid = false;
	for (const char* name : kUuidFsid)
		uuidFsid = uuidFsid || mount.fsType == name;
	struct statx root;
	bool hasBirth = !uuidFsid
		&& statx(AT_FDCWD, mount.mountPoint.c_str(), 0, STATX_BTIME, &root) == 0
		&& (root.stx_mask & STATX_BTIME) != 0;
	unsigned int fsid[2];
	memcpy(fsid, &fs.f_fsid, sizeof(fsid));
	char buffer[256];
	std::string type;
	for (char c : mount.fsType)
		type += (isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
	int length = snprintf(buffer, sizeof(buffer), "%s-%08x%08x-%lld.%09u", type.c_str(),
		fsid[0], fsid[1], hasBirth ? static_cast<long long>(root.stx_btime.tv_sec) : 0LL,
		hasBirth ? root.stx_btime.tv_nsec : 0u);
	if ((fsid[0] | fsid[1]) == 0 && (!hasBirth || root.stx_btime.tv_sec == 0)) {
		// Nothing names this file system beyond its mount; the index then
		// lives as long as this mount does, and is never handed to another.
		snprintf(buffer + length, sizeof(buffer) - static_cast<size_t>(length),
			"-m%d-d%d", mount.mountId, mount.Device());
	}
	*key = buffer;
	return B_OK;
}

status_t IndexRegistry::Start()
{
	if (fStatus != B_NO_INIT)
		return fStatus;
	status_t status = IndexDirectory(&fDirectory);
	if (status == B_OK)
		status = make_directories(fDirectory + "/db");
	if (status == B_OK) {
		fMountFd.Reset(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
		if (!fMountFd)
			status = status_from_errno(errno);
	}
	if (status == B_OK)
		DirectoryChanged();
	if (status == B_OK)
		MapGeneration();
	fStatus = status;
	return status;
}

bool IndexRegistry::DirectoryChanged()
{
	struct stat directory;
	if (stat(fDirectory.c_str(), &directory) != 0)
		return true;
	bool changed = directory.st_mtim.tv_sec != fDirectoryTime.tv_sec
		|| directory.st_mtim.tv_nsec != fDirectoryTime.tv_nsec;
	fDirectoryTime = directory.st_mtim;
	return changed;
}

void IndexRegistry::MapGeneration()
{
	std::string path = fDirectory + "/generation";
	FileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
	if (!fd)
		return;
	struct stat file;
	// Never shrunk, so growing it from several processes at once is safe.
	if (fstat(fd.Get(), &file) == 0 && file.st_size < static_cast<off_t>(sizeof(uint64))
		&& ftruncate(fd.Get(), sizeof(uint64)) != 0)
		return;
	// The mapping outlives the descriptor.
	void* mapped = mmap(nullptr, sizeof(uint64), PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
	fd.Reset();
	if (mapped == MAP_FAILED)
		return;
	fGeneration = static_cast<uint64*>(mapped);
	fSeenGeneration = __atomic_load_n(fGeneration, __ATOMIC_ACQUIRE);
}

void IndexRegistry::RaiseGeneration()
{
	// After the catalog's rename: whoever sees the new number reads the
	// new catalog.
	if (fGeneration != nullptr)
		__atomic_fetch_add(fGeneration, 1, __ATOMIC_RELEASE);
}

void IndexRegistry::DropStates()
{
	for (auto& item : fStates) {
		// A batch's writes are committed before its connection goes.
		if (item.second.store && item.second.store->InBatch())
			FlushBatch(&item.second);
		if (item.second.notifyFd >= 0)
			close(item.second.notifyFd);
	}
	fStates.clear();
}

void IndexRegistry::Revalidate(bool throttled)
{
	if (fGeneration != nullptr) {
		uint64 generation = __atomic_load_n(fGeneration, __ATOMIC_ACQUIRE);
		bigtime_t now = system_time();
		if (generation != fSeenGeneration) {
			fSeenGeneration = generation;
			for (auto& item : fStates)
				item.second.catalogLoaded = false;
		} else if (throttled && now - fLastPoll < kMountPollInterval) {
			// Mounts change at the pace of people plugging disks; asking
			// the kernel on every attribute write would cost a quarter of
			// the write itself.
			return;
		}
		fLastPoll = now;
	}
	struct pollfd watched = {fMountFd.Get(), POLLPRI, 0};
	if (poll(&watched, 1, 0) > 0 && watched.revents != 0) {
		// A device id may now name another file system.
		DropStates();
	}
	// A catalog replaced by a process that could not raise the generation.
	if (DirectoryChanged()) {
		for (auto& item : fStates)
			item.second.catalogLoaded = false;
	}
}

IndexRegistry::VolumeState* IndexRegistry::StateFor(int32 device)
{
	auto found = fStates.find(device);
	if (found != fStates.end())
		return &found->second;
	VolumeState& state = fStates[device];
	MountEntry mount;
	if (MountTable::FindVolume(device, &mount) == B_OK
		&& KeyFor(mount, &state.files.key) == B_OK) {
		state.isVolume = true;
		state.files.mount = mount;
		state.files.database = fDirectory + "/db/" + state.files.key + ".sqlite";
		state.files.notify = fDirectory + "/db/" + state.files.key + ".notify";
		state.catalogPath = fDirectory + "/" + state.files.key + ".catalog";
		// A disk mounted elsewhere than where its entries were written:
		// carry the entries over before anyone reads or writes them. Best
		// effort; a failure leaves entries that queries skip as missing.
		if (OpenStore(&state, false) == B_OK)
			state.store->FollowMount(PlaceOf(state.files));
	}
	return &state;
}

MountPlace IndexRegistry::PlaceOf(const VolumeIndexFiles& files)
{
	return MountPlace{files.mount.mountPoint, files.mount.root.empty() ? "/" : files.mount.root};
}

void IndexRegistry::LoadCatalog(VolumeState* state)
{
	state->catalog.clear();
	state->catalogLoaded = true;
	FILE* file = fopen(state->catalogPath.c_str(), "re");
	if (file == nullptr)
		return;
	char line[B_ATTR_NAME_LENGTH + 32];
	if (fgets(line, sizeof(line), file) == nullptr
		|| strncmp(line, kCatalogMagic, strlen(kCatalogMagic)) != 0) {
		fclose(file);
		return;
	}
	while (fgets(line, sizeof(line), file) != nullptr) {
		char* space = strchr(line, ' ');
		char* end = strchr(line, '\n');
		if (space == nullptr || end == nullptr)
			continue;
		*end = '\0';
		state->catalog[space + 1] = static_cast<uint32>(strtoul(line, nullptr, 10));
	}
	fclose(file);
}

status_t IndexRegistry::WriteCatalog(VolumeState* state)
{
	std::vector<IndexDefinition> indexes;
	status_t status = state->store->List(&indexes);
	if (status != B_OK)
		return status;
	std::string text = std::string(kCatalogMagic) + "\n";
	for (const IndexDefinition& index : indexes)
		text += std::to_string(index.type) + " " + index.name + "\n";
	// Replaced by rename, so a reader sees the old or the new list whole.
	std::string temporary = state->catalogPath + ".tmp" + std::to_string(getpid());
	FileDescriptor fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
	if (!fd)
		return status_from_errno(errno);
	ssize_t written = write(fd.Get(), text.data(), text.size());
	int error = written < 0 ? errno : 0;
	fd.Reset();
	if (written != static_cast<ssize_t>(text.size())) {
		unlink(temporary.c_str());
		return written < 0 ? status_from_errno(error) : B_DEVICE_FULL;
	}
	if (rename(temporary.c_str(), state->catalogPath.c_str()) != 0) {
		error = errno;
		unlink(temporary.c_str());
		return status_from_errno(error);
	}
	state->catalog.clear();
	for (const IndexDefinition& index : indexes)
		state->catalog[index.name] = index.type;
	state->catalogLoaded = true;
	return B_OK;
}

status_t IndexRegistry::OpenStore(VolumeState* state, bool create)
{
	if (state->store && state->store->IsOpen())
		return B_OK;
	state->store = std::make_unique<IndexStore>();
	status_t status = state->store->Open(state->files.database, create);
	if (status == B_OK && state->batchDepth > 0)
		state->store->BeginBatch();
	if (status != B_OK)
		state->store.reset();
	return status;
}

void IndexRegistry::Notify(VolumeState* state)
{
	if (state->notifyFd < 0) {
		state->notifyFd = open(state->files.notify.c_str(),
			O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	}
	if (state->notifyFd >= 0) {
		// Any write raises IN_MODIFY in the watchers; the byte means nothing.
		ssize_t ignored = pwrite(state->notifyFd, "!", 1, 0);
		(void)ignored;
	}
}

namespace {

// Refreshes a batch commits at once: enough that the commit's cost is
// shared out, few enough that another process's writer waits only a few
// milliseconds for the write lock and live queries hear of a change soon.
constexpr int kBatchWrites = 64;
// The longest the batch's transaction keeps the write lock while its
// writer does other things (walks on to the next labelled file).
constexpr bigtime_t kBatchAge = 2000;

}  // namespace

void IndexRegistry::Changed(VolumeState* state, bool changed)
{
	if (state->store && state->store->InBatch()) {
		if (changed)
			state->notifyDue = true;
		if (state->batchWrites++ == 0)
			state->batchSince = system_time();
		if (state->batchWrites >= kBatchWrites)
			FlushBatch(state);
		return;
	}
	if (changed)
		Notify(state);
}

void IndexRegistry::FlushBatch(VolumeState* state)
{
	// A commit that fails loses the batch's refreshes as a transaction
	// that gives up does: the attributes are on the files, and the next
	// write or reindex of each mends its entry.
	state->store->CommitBatch();
	state->batchWrites = 0;
	if (state->notifyDue) {
		state->notifyDue = false;
		Notify(state);
	}
}

status_t IndexRegistry::BeginWriteBatch(int32 device)
{
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t status = VolumeFor(device, &state);
	if (status != B_OK)
		return status;
	if (state->batchDepth++ == 0 && state->store)
		state->store->BeginBatch();
	return B_OK;
}

void IndexRegistry::TickWriteBatch(int32 device)
{
	std::lock_guard<std::mutex> hold(fLock);
	auto found = fStates.find(device);
	if (found == fStates.end())
		return;
	VolumeState* state = &found->second;
	if (state->batchWrites > 0 && state->store && state->store->InBatch()
		&& system_time() - state->batchSince >= kBatchAge)
		FlushBatch(state);
}

status_t IndexRegistry::EndWriteBatch(int32 device)
{
	std::lock_guard<std::mutex> hold(fLock);
	// Not VolumeFor: revalidating first could drop the state, which
	// commits the batch anyway.
	auto found = fStates.find(device);
	if (found == fStates.end() || found->second.batchDepth == 0)
		return B_OK;
	VolumeState* state = &found->second;
	if (--state->batchDepth > 0 || !state->store)
		return B_OK;
	FlushBatch(state);
	return state->store->EndBatch();
}

status_t IndexRegistry::CreateIndex(int32 device, const char* name, uint32 type, uint32 flags)
{
	if (!valid_index_name(name) || !indexable_type(type))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t found = VolumeFor(device, &state);
	if (found != B_OK)
		return found;
	if (!MountTable::HasUserAttributes(state->files.mount))
		return B_NOT_SUPPORTED;
	if (state->files.mount.ReadOnly())
		return B_READ_ONLY_DEVICE;
	status_t status = OpenStore(state, true);
	if (status != B_OK)
		return status;
	status = state->store->Create(name, type, flags);
	if (status != B_OK)
		return status;
	// Inside a batch, the index exists for others once committed, and that
	// must come before the catalog says so.
	if (state->store->InBatch())
		FlushBatch(state);
	// Records where the volume is mounted while its entries are written.
	state->store->FollowMount(PlaceOf(state->files));
	// The catalog follows the commit; a crash in between leaves an index
	// that writes skip until the next create or remove on the volume
	// rewrites the catalog.
	status = WriteCatalog(state);
	RaiseGeneration();
	Notify(state);
	return status;
}

status_t IndexRegistry::RemoveIndex(int32 device, const char* name)
{
	if (!valid_index_name(name))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t found = VolumeFor(device, &state);
	if (found != B_OK)
		return found;
	status_t status = OpenStore(state, false);
	if (status != B_OK)
		return status;
	status = state->store->Remove(name);
	if (status != B_OK)
		return status;
	if (state->store->InBatch())
		FlushBatch(state);
	status = WriteCatalog(state);
	RaiseGeneration();
	Notify(state);
	return status;
}

status_t IndexRegistry::StatIndex(int32 device, const char* name, index_info* info)
{
	if (!valid_index_name(name) || info == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t found = VolumeFor(device, &state);
	if (found != B_OK)
		return found;
	status_t status = OpenStore(state, false);
	if (status != B_OK)
		return status;
	return state->store->Stat(name, info);
}

status_t IndexRegistry::VolumeFor(int32 device, VolumeState** state)
{
	if (Start() != B_OK)
		return fStatus;
	Revalidate();
	*state = StateFor(device);
	return (*state)->isVolume ? B_OK : B_DEVICE_NOT_FOUND;
}

status_t IndexRegistry::FilesFor(int32 device, VolumeIndexFiles* files)
{
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t found = VolumeFor(device, &state);
	if (found != B_OK)
		return found;
	*files = state->files;
	return B_OK;
}

}  // namespace platform
