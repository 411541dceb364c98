// The attribute-write side of the registry: BNode's writes and removals,
// and BEntry's removals and moves, reach the volume's index store here. A
// write to an attribute no index of the volume holds stops at the catalog.
#include "IndexRegistry.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include <EntryRef.h>
#include <Errors.h>

#include "EntryPath.h"
#include "StoredAttribute.h"

namespace platform {

status_t IndexRegistry::Note(const NodeLocation& where, const char* attribute, bool written,
	type_code type, const void* data, size_t size)
{
	if (where.path == nullptr || where.stat == nullptr || attribute == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t status = IndexedVolumeFor(where, &state);
	if (status != B_OK || state == nullptr)
		return status;
	if (state->catalog.find(attribute) == state->catalog.end())
		return B_OK;

	IndexEntry entry;
	status = EntryFor(where, &entry);
	if (status != B_OK)
		return status;
	status = OpenStore(state, false);
	if (status != B_OK)
		return status;
	std::string xattrName = std::string("user.") + attribute;
	auto current = [&](AttributeValue* value) -> status_t {
		// The file as it is now, not as this caller left it: another
		// process may have written since, and its refresh may already have
		// committed.
		status_t read = read_stored_attribute(where.path, xattrName, &value->type,
			&value->bytes);
		bool asLeft = written
			? read == B_OK && value->type == type && value->bytes.size() == size
				&& (size == 0 || memcmp(value->bytes.data(), data, size) == 0)
			: read == B_ENTRY_NOT_FOUND;
		if (asLeft) {
			value->present = written;
			return B_OK;
		}
		// Something else is there. Trust it only while the path still
		// names the node, so a file renamed over it lends it no value.
		struct stat now;
		bool same = lstat(where.path, &now) == 0 && now.st_ino == where.stat->st_ino
			&& now.st_dev == where.stat->st_dev;
		if (same && (read == B_OK || read == B_ENTRY_NOT_FOUND)) {
			value->present = read == B_OK;
			return B_OK;
		}
		// The node left its path meanwhile (a move or a removal, whose own
		// hooks carry or drop the entry) or cannot be read: keep what this
		// caller did, as far as it knows.
		value->present = written;
		value->type = type;
		value->bytes.assign(data != nullptr ? static_cast<const char*>(data) : "",
			data != nullptr ? size : 0);
		return B_OK;
	};
	bool changed = false;
	status = state->store->Refresh(attribute, entry, current, &changed);
	if (status == B_OK)
		Changed(state, changed);
	return status;
}

status_t IndexRegistry::NoteEntryMoved(const char* from, const NodeLocation& where)
{
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t status = VolumeFor(device_id_from_linux(where.stat->st_dev), &state);
	if (status == B_DEVICE_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	// A volume that never had an index has no database; nothing to carry.
	status = OpenStore(state, false);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	IndexEntry entry;
	status = EntryFor(where, &entry);
	if (status != B_OK)
		return status;
	return state->store->NoteMoved(from, entry, S_ISDIR(where.stat->st_mode));
}

status_t IndexRegistry::NoteEntryRemoved(const NodeLocation& where)
{
	if (where.path == nullptr || where.stat == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> hold(fLock);
	VolumeState* state;
	status_t status = IndexedVolumeFor(where, &state);
	if (status != B_OK || state == nullptr || state->catalog.empty())
		return status;
	IndexEntry entry;
	status = EntryFor(where, &entry);
	if (status != B_OK)
		return status;
	status = OpenStore(state, false);
	if (status != B_OK)
		return status;
	for (const auto& index : state->catalog) {
		status_t removed = state->store->NoteRemoved(index.first.c_str(), entry);
		if (removed != B_OK)
			status = removed;
	}
	Changed(state);
	return status;
}

// The state of the node's volume with its catalog loaded, or nullptr when
// the node is on no volume the platform keeps indexes for. Called locked.
status_t IndexRegistry::IndexedVolumeFor(const NodeLocation& where, VolumeState** state)
{
	*state = nullptr;
	if (Start() != B_OK)
		return fStatus;
	Revalidate(true);
	VolumeState* found = StateFor(device_id_from_linux(where.stat->st_dev));
	if (!found->isVolume)
		return B_OK;
	if (!found->catalogLoaded)
		LoadCatalog(found);
	*state = found;
	return B_OK;
}

// The index entry of the node at `where`, without a value. The parent is
// looked at now, so it must still be there.
status_t IndexRegistry::EntryFor(const NodeLocation& where, IndexEntry* entry)
{
	entry->node = static_cast<int64>(where.stat->st_ino);
	entry->directoryPath = parent_path(where.path);
	entry->name = leaf_name(where.path);
	struct stat directory;
	if (stat(entry->directoryPath.c_str(), &directory) != 0)
		return status_from_errno(errno);
	entry->directory = static_cast<int64>(directory.st_ino);
	return B_OK;
}

status_t IndexRegistry::NoteWritten(const NodeLocation& where, const char* attribute,
	type_code type, const void* data, size_t size)
{
	return Note(where, attribute, true, type, data, size);
}

status_t IndexRegistry::NoteRemoved(const NodeLocation& where, const char* attribute)
{
	return Note(where, attribute, false, 0, nullptr, 0);
}

}  // namespace platform
