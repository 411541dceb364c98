// BNode's attribute writes and BEntry's removals and moves reach the index
// store through these calls.
#include <IndexHooks.h>

#include "IndexRegistry.h"

namespace platform {

status_t index_note_attr_written(const NodeLocation& where, const char* attribute,
	type_code type, const void* data, size_t size)
{
	return IndexRegistry::Shared().NoteWritten(where, attribute, type, data, size);
}

status_t index_note_attr_removed(const NodeLocation& where, const char* attribute)
{
	return IndexRegistry::Shared().NoteRemoved(where, attribute);
}

status_t index_note_entry_removed(const NodeLocation& where)
{
	return IndexRegistry::Shared().NoteEntryRemoved(where);
}

status_t index_note_entry_moved(const char* from, const NodeLocation& where)
{
	if (from == nullptr || from[0] != '/' || where.path == nullptr || where.path[0] != '/'
		|| where.stat == nullptr)
		return B_BAD_VALUE;
	return IndexRegistry::Shared().NoteEntryMoved(from, where);
}

}  // namespace platform
