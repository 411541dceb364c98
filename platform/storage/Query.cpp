// BQuery and the two ways of answering it: from an index (IndexRun) or by
// walking the volume (WalkRun). Both check every result against the file
// system before handing it out.
#include <Query.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <dirent.h>

#include <sys/stat.h>

#include <Entry.h>
#include <Errors.h>
#include <IndexHooks.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "EntryPath.h"
#include "IndexRegistry.h"
#include "IndexStore.h"
#include "LiveQueryHub.h"
#include "QueryEvaluator.h"
#include "QueryParser.h"
#include "VolumeWalker.h"

namespace platform {

namespace {

// `node` is the inode the entry was just seen with, a hint that spares the
// ref's user the directory check while the entry is still that node.
status_t make_ref(int32 device, int64 directory, const std::string& directoryPath,
	const char* name, int64 node, entry_ref* ref)
{
	entry_ref result(device, directory, name);
	status_t status = result.set_directory_path(directoryPath.c_str());
	if (status != B_OK)
		return status;
	result.set_node_hint(node);
	*ref = result;
	return B_OK;
}

}  // namespace

class QueryRun {
public:
	virtual ~QueryRun() = default;
	virtual status_t Next(entry_ref* ref) = 0;
};

namespace {

// Entries come from the index a slice at a time, so a query holds a few
// hundred of them however many files match. The results are the index as
// it was at Fetch, each checked against its file: a node that entered the
// index later is left out (a live query reports it), which the changes read
// with each slice tell.
class IndexRun : public QueryRun {
public:
	IndexRun(int32 device, std::shared_ptr<const QueryNode> tree, std::string attribute,
		uint32 type, std::unique_ptr<IndexStore> store, int64 indexId)
		: fDevice(device), fTree(std::move(tree)), fAttribute(std::move(attribute)),
		  fType(type), fStore(std::move(store)), fIndexId(indexId), fNext(0),
		  fSequence(-1), fChangesLost(false), fLiveId(-1)
	{
	}

	~IndexRun() override
	{
		if (fLiveId >= 0)
			LiveQueryHub::Shared().Unregister(fLiveId);
	}

	// Reads the first slice; `sequence` gets the change the results are
	// current at, where a live query's reports begin.
	status_t Start(int64* sequence)
	{
		status_t status = ReadSlice();
		*sequence = fSequence;
		return status;
	}

	void SetLive(int64 id) { fLiveId = id; }

	status_t Next(entry_ref* ref) override
	{
		while (true) {
			if (fNext == fSlice.size()) {
				if (fStore == nullptr)
					return B_ENTRY_NOT_FOUND;
				status_t status = ReadSlice();
				if (status != B_OK)
					return status;
				continue;
			}
			IndexEntry& entry = fSlice[fNext++];
			auto changed = fAddedSince.find(entry.node);
			if (changed != fAddedSince.end() && changed->second)
				continue;
			std::string path = join_path(entry.directoryPath, entry.name);
			// When the path names another node now, this entry is what is
			// left of a file deleted, replaced or renamed there; the node at
			// the path answers through its own entry, or the path would come
			// twice.
			struct stat node;
			if (lstat(path.c_str(), &node) != 0 || static_cast<int64>(node.st_ino) != entry.node) {
				if (!Relocate(&entry, &path))
					continue;
			}
			// The index may be behind programs that bypass the platform: the
			// value on the file decides.
			auto source = [&](const std::string& attribute, uint32* type, std::string* bytes) {
				if (attribute == "name") {
					*type = B_STRING_TYPE;
					*bytes = entry.name;
					return true;
				}
				return QueryEvaluator::ReadAttribute(path, attribute,
					attribute == fAttribute ? fType : B_STRING_TYPE, type, bytes);
			};
			if (!QueryEvaluator::Matches(*fTree, source))
				continue;
			return make_ref(fDevice, entry.directory, entry.directoryPath, entry.name.c_str(),
				entry.node, ref);
		}
	}

private:
	// Programs outside the platform rename files without telling the index;
	// most renames stay in the directory, where the node is found again by
	// its inode. The index then learns the new name, so the next query
	// finds it directly. Each directory is listed at most once per query.
	bool Relocate(IndexEntry* entry, std::string* path)
	{
		auto listed = fListings.find(entry->directoryPath);
		if (listed == fListings.end()) {
			std::map<int64, std::string> names;
			struct stat directory;
			DIR* listing = opendir(entry->directoryPath.c_str());
			if (listing != nullptr && fstat(dirfd(listing), &directory) == 0
				&& static_cast<int64>(directory.st_ino) == entry->directory
				&& device_id_from_linux(directory.st_dev) == fDevice) {
				while (struct dirent* item = readdir(listing))
					names[static_cast<int64>(item->d_ino)] = item->d_name;
			}
			if (listing != nullptr)
				closedir(listing);
			listed = fListings.emplace(entry->directoryPath, std::move(names)).first;
		}
		auto found = listed->second.find(entry->node);
		if (found == listed->second.end())
			return false;
		std::string moved = join_path(entry->directoryPath, found->second);
		struct stat node;
		if (lstat(moved.c_str(), &node) != 0 || static_cast<int64>(node.st_ino) != entry->node
			|| device_id_from_linux(node.st_dev) != fDevice)
			return false;
		// Best effort: a failure only means the next query looks again.
		index_note_entry_moved(path->c_str(), NodeLocation{moved.c_str(), &node});
		entry->name = found->second;
		*path = moved;
		return true;
	}

	// The next slice after the last node read. The connection is closed
	// after the last slice (one shorter than the rest) or a failure; a
	// query kept for its live reports then holds no database open but the
	// live watcher's.
	status_t ReadSlice()
	{
		std::vector<IndexChange> changes;
		bool pruned = false;
		status_t status = fStore->ScanSlice(fIndexId, fAfterNode, kSliceEntries, &fSlice,
			&fSequence, &changes, &pruned);
		fNext = 0;
		if (status != B_OK) {
			fSlice.clear();
			fStore.reset();
			return status;
		}
		// A node's first change since Fetch tells whether it was in the
		// index then. Once changes went unread (pruned), entries that came
		// later can no longer be told apart and are all given as results.
		if (pruned) {
			fChangesLost = true;
			fAddedSince.clear();
		}
		if (!fChangesLost) {
			for (const IndexChange& change : changes)
				fAddedSince.emplace(change.entry.node, !change.hadOld);
		}
		if (fSlice.size() < static_cast<size_t>(kSliceEntries))
			fStore.reset();
		if (!fSlice.empty())
			fAfterNode = fSlice.back().node;
		return B_OK;
	}

	static constexpr int32 kSliceEntries = 512;

	int32 fDevice;
	std::shared_ptr<const QueryNode> fTree;
	std::string fAttribute;
	uint32 fType;
	// The run's own connection, read a slice at a time; null after the last.
	std::unique_ptr<IndexStore> fStore;
	int64 fIndexId;
	std::vector<IndexEntry> fSlice;
	size_t fNext;
	std::optional<int64> fAfterNode;  // the last node read; none before the first slice
	int64 fSequence;  // the last change read
	// Nodes whose entries changed since Fetch: true for those that were not
	// in the index then. Grows with the changes made while the results are
	// read, not with the results.
	std::unordered_map<int64, bool> fAddedSince;
	bool fChangesLost;
	int64 fLiveId;
	std::map<std::string, std::map<int64, std::string>> fListings;
};

class WalkRun : public QueryRun {
public:
	WalkRun(int32 device, std::shared_ptr<const QueryNode> tree)
		: fDevice(device), fTree(std::move(tree)), fNamesOnly(OnlyNames(*fTree))
	{
	}

	status_t Start(const std::string& root, dev_t linuxDevice)
	{
		return fWalker.Start(root, linuxDevice);
	}

	status_t Next(entry_ref* ref) override
	{
		WalkEntry entry;
		while (fWalker.Next(&entry)) {
			const std::string& directory = entry.directoryPath->empty() ? kRoot
				: *entry.directoryPath;
			auto source = [&](const std::string& attribute, uint32* type, std::string* bytes) {
				if (attribute == "name") {
					*type = B_STRING_TYPE;
					bytes->assign(entry.name);
					return true;
				}
				return QueryEvaluator::ReadAttribute(join_path(directory, entry.name), attribute,
					B_STRING_TYPE, type, bytes);
			};
			if (!(fNamesOnly && fTree->kind == QueryNode::kCompare && fTree->matchesAll)
				&& !QueryEvaluator::Matches(*fTree, source))
				continue;
			return make_ref(fDevice, entry.directory, directory, entry.name, entry.node, ref);
		}
		return B_ENTRY_NOT_FOUND;
	}

private:
	static bool OnlyNames(const QueryNode& node)
	{
		if (node.kind == QueryNode::kCompare)
			return node.attribute == "name";
		return OnlyNames(*node.left) && OnlyNames(*node.right);
	}

	inline static const std::string kRoot = "/";
	int32 fDevice;
	std::shared_ptr<const QueryNode> fTree;
	bool fNamesOnly;
	VolumeWalker fWalker;
};

}  // namespace

}  // namespace platform

using namespace platform;

BQuery::BQuery()
	: fDevice(-1), fHasTarget(false)
{
}

BQuery::~BQuery()
{
	Clear();
}

status_t BQuery::Clear()
{
	fRun.reset();
	fDevice = -1;
	fPredicate.clear();
	fTarget = BMessenger();
	fHasTarget = false;
	fLost.reset();
	return B_OK;
}

status_t BQuery::SetVolume(const BVolume* volume)
{
	if (fRun)
		return B_NOT_ALLOWED;
	if (volume == nullptr || volume->InitCheck() != B_OK)
		return B_BAD_VALUE;
	fDevice = volume->Device();
	return B_OK;
}

status_t BQuery::SetPredicate(const char* predicate)
{
	if (fRun)
		return B_NOT_ALLOWED;
	std::unique_ptr<QueryNode> tree;
	status_t status = QueryParser::Parse(predicate, &tree);
	if (status != B_OK)
		return status;
	fPredicate = predicate;
	return B_OK;
}

status_t BQuery::SetTarget(BMessenger messenger)
{
	if (fRun)
		return B_NOT_ALLOWED;
	if (!messenger.IsValid())
		return B_BAD_VALUE;
	fTarget = messenger;
	fHasTarget = true;
	return B_OK;
}

bool BQuery::IsLive() const
{
	return fHasTarget;
}

status_t BQuery::GetPredicate(char* buffer, size_t length) const
{
	if (buffer == nullptr || length == 0)
		return B_BAD_VALUE;
	if (fPredicate.empty())
		return B_NO_INIT;
	if (fPredicate.size() + 1 > length)
		return B_BAD_VALUE;
	memcpy(buffer, fPredicate.c_str(), fPredicate.size() + 1);
	return B_OK;
}

size_t BQuery::PredicateLength() const
{
	return fPredicate.empty() ? 0 : fPredicate.size() + 1;
}

status_t BQuery::Fetch()
{
	if (fRun)
		return B_NOT_ALLOWED;
	if (fDevice < 0 || fPredicate.empty())
		return B_NO_INIT;
	std::unique_ptr<QueryNode> parsed;
	status_t status = QueryParser::Parse(fPredicate.c_str(), &parsed);
	if (status != B_OK)
		return status;
	std::shared_ptr<const QueryNode> tree(std::move(parsed));

	VolumeIndexFiles files;
	status = IndexRegistry::Shared().FilesFor(fDevice, &files);
	if (status != B_OK)
		return status;

	std::set<std::string> required = QueryParser::Required(*tree);
	auto store = std::make_unique<IndexStore>();
	bool haveStore = store->Open(files.database, false) == B_OK;
	for (const std::string& attribute : required) {
		IndexDefinition index;
		if (attribute == "name" || !haveStore || store->Find(attribute.c_str(), &index) != B_OK)
			continue;
		auto run = std::make_unique<IndexRun>(fDevice, tree, attribute, index.type,
			std::move(store), index.id);
		int64 sequence = 0;
		status = run->Start(&sequence);
		if (status != B_OK)
			return status;
		if (fHasTarget) {
			fLost = std::make_shared<std::atomic<int64>>(0);
			LiveQuerySpec spec;
			spec.device = fDevice;
			spec.database = files.database;
			spec.notify = files.notify;
			spec.indexId = index.id;
			spec.attribute = attribute;
			spec.indexType = index.type;
			spec.predicate = tree;
			spec.target = fTarget;
			spec.sequence = sequence;
			spec.lost = fLost;
			int64 id;
			status = LiveQueryHub::Shared().Register(spec, &id);
			if (status != B_OK)
				return status;
			run->SetLive(id);
		}
		fRun = std::move(run);
		return B_OK;
	}
	if (required.count("name") == 0) {
		// No index answers this predicate, and walking for it is what an
		// index exists to avoid.
		return B_ENTRY_NOT_FOUND;
	}
	auto run = std::make_unique<WalkRun>(fDevice, tree);
	struct stat root;
	if (stat(files.mount.mountPoint.c_str(), &root) != 0)
		return B_ENTRY_NOT_FOUND;
	status = run->Start(files.mount.mountPoint, root.st_dev);
	if (status != B_OK)
		return status;
	fRun = std::move(run);
	return B_OK;
}

status_t BQuery::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (!fRun)
		return B_NO_INIT;
	return fRun->Next(ref);
}

status_t BQuery::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = GetNextRef(&ref);
	if (status != B_OK)
		return status;
	return entry->SetTo(&ref, traverse);
}

int32 BQuery::GetNextRefs(entry_ref* refs, int32 count)
{
	if (refs == nullptr || count < 0)
		return B_BAD_VALUE;
	int32 filled = 0;
	while (filled < count) {
		status_t status = GetNextRef(&refs[filled]);
		if (status == B_ENTRY_NOT_FOUND)
			break;
		if (status != B_OK)
			return filled > 0 ? filled : status;
		filled++;
	}
	return filled;
}

int64 BQuery::LostUpdates() const
{
	return fLost ? fLost->load() : 0;
}
