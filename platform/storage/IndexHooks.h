// The seam between attribute writes and the per-volume index store: every
// WriteAttr and RemoveAttr made through BNode reports here after the
// attribute call succeeded, so that a volume with an index on that attribute
// keeps the index in step (and live queries hear of it). Implemented by the
// index registry (IndexHooks.cpp, IndexRegistry.cpp); cheap when the volume
// has no such index.
#pragma once

#include <sys/stat.h>

#include <SupportDefs.h>

namespace platform {

// Where the written node lives, as BNode knows it. `path` is the absolute
// path the node was opened by (never a dangling link's target); `stat` is
// the node's own stat (not followed when the node is a link).
struct NodeLocation {
	const char* path;
	const struct stat* stat;
};

// Called after an attribute of the node was created or replaced with
// exactly `size` bytes of `type`.
status_t index_note_attr_written(const NodeLocation& where, const char* attribute,
	type_code type, const void* data, size_t size);

// Called after an attribute of the node was removed.
status_t index_note_attr_removed(const NodeLocation& where, const char* attribute);

// Called after the entry at `where.path` was removed, with `where.stat` its
// stat from before, when that was the node's last link: the node leaves
// every index of its volume.
status_t index_note_entry_removed(const NodeLocation& where);

// Called after an entry was renamed or moved from the absolute path `from`
// to `where.path`, with `where.stat` its own stat after the move. Indexes
// find their values by the path they were written through, so without this
// a renamed file (or every file below a renamed directory) drops out of
// queries.
status_t index_note_entry_moved(const char* from, const NodeLocation& where);

}  // namespace platform
