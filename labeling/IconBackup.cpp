// Whole-value attribute copies with the engine's failure messages.
#include "IconBackup.h"

#include "AddLabel.h"
#include "ErrorCheck.h"

#include <Node.h>
#include <TypeConstants.h>

#include <vector>

namespace {

struct IconCopy {
	const char* source;
	const char* destination;
	type_code type;
	const char* readFailure;
	const char* writeFailure;
};

const IconCopy kLargeBackup = {LARGE_ICON_ATTR, LARGE_BACKUP_ATTR, B_LARGE_ICON_TYPE,
	"node.ReadAttr(" LARGE_ICON_ATTR ") ", "node.WriteAttr(" LARGE_BACKUP_ATTR ") "};
const IconCopy kMiniBackup = {MINI_ICON_ATTR, MINI_BACKUP_ATTR, B_MINI_ICON_TYPE,
	"node.ReadAttr(" MINI_ICON_ATTR ") ", "node.WriteAttr(" MINI_BACKUP_ATTR ") "};
const IconCopy kLargeRestore = {LARGE_BACKUP_ATTR, LARGE_ICON_ATTR, B_LARGE_ICON_TYPE,
	"node.ReadAttr(" LARGE_BACKUP_ATTR ") ", "node.WriteAttr(" LARGE_ICON_ATTR ") "};
const IconCopy kMiniRestore = {MINI_BACKUP_ATTR, MINI_ICON_ATTR, B_MINI_ICON_TYPE,
	"node.ReadAttr(" MINI_BACKUP_ATTR ") ", "node.WriteAttr(" MINI_ICON_ATTR ") "};

// Room for the largest value an extended attribute can hold, so a copy is
// one read of the whole value: asking its size first would read it twice.
constexpr size_t kMaxValueSize = 65536;

std::vector<char>&
copy_buffer()
{
	thread_local std::vector<char> buffer(kMaxValueSize);
	return buffer;
}

// The source as read, or its failure status; 0 for an empty value.
ssize_t
read_source(BNode& node, const IconCopy& copy)
{
	std::vector<char>& buffer = copy_buffer();
	return node.ReadAttr(copy.source, copy.type, 0, buffer.data(), buffer.size());
}

// Writes what read_source() gave. An empty value or a failed read counts as
// a failed read, printed with the status the read returned.
bool
write_copy(BNode& node, const IconCopy& copy, ssize_t read)
{
	if (read <= 0) {
		error_check(copy.readFailure, (long)read);
		return false;
	}
	ssize_t written = node.WriteAttr(copy.destination, copy.type, 0, copy_buffer().data(),
		(size_t)read);
	if (written <= 0) {
		error_check(copy.writeFailure, (long)written);
		return false;
	}
	return true;
}

// The mini copy is due only when its source exists: a source that can't be
// read at all (absent, or refused) is skipped without a word, as a failed
// GetAttrInfo would be, while an empty one still fails its copy.
bool
copy_attr_if_present(BNode& node, const IconCopy& copy)
{
	ssize_t read = read_source(node, copy);
	if (read < 0)
		return true;
	return write_copy(node, copy, read);
}

}  // namespace

bool
backup_icons(BNode& node)
{
	return backup_icons(node, read_source(node, kLargeBackup));
}

bool
restore_icons(BNode& node)
{
	return restore_icons(node, read_source(node, kLargeRestore));
}

ssize_t
read_large_icon(BNode& node)
{
	return read_source(node, kLargeBackup);
}

ssize_t
read_large_backup(BNode& node)
{
	return read_source(node, kLargeRestore);
}

bool
backup_icons(BNode& node, ssize_t largeRead)
{
	bool ok = write_copy(node, kLargeBackup, largeRead);
	return copy_attr_if_present(node, kMiniBackup) && ok;
}

bool
restore_icons(BNode& node, ssize_t largeRead)
{
	bool ok = write_copy(node, kLargeRestore, largeRead);
	return copy_attr_if_present(node, kMiniRestore) && ok;
}
