// Whole-value attribute copies with the engine's failure messages.
#include "IconBackup.h"

#include "AddLabel.h"
#include "AttrPresence.h"
#include "ErrorCheck.h"

#include <Errors.h>
#include <Node.h>
#include <TypeConstants.h>

#include <cstring>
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

// The source as read, or its failure status; 0 for an empty value. A
// source the file certainly lacks is not asked for.
ssize_t
read_source(BNode& node, const AttrPresence& presence, const IconCopy& copy)
{
	if (!presence.MayHave(copy.source))
		return B_ENTRY_NOT_FOUND;
	std::vector<char>& buffer = copy_buffer();
	return node.ReadAttr(copy.source, copy.type, 0, buffer.data(), buffer.size());
}

// Removes an attribute without asking when the file certainly lacks it.
status_t
remove_if_there(BNode& node, AttrPresence& presence, const char* name)
{
	if (!presence.MayHave(name))
		return B_ENTRY_NOT_FOUND;
	status_t status = node.RemoveAttr(name);
	if (status == B_OK || status == B_ENTRY_NOT_FOUND)
		presence.Removed(name);
	return status;
}

// Writes what read_source() gave. An empty value or a failed read counts as
// a failed read, printed with the status the read returned.
status_t
write_copy(BNode& node, AttrPresence& presence, const IconCopy& copy, ssize_t read,
	HeldTrace& trace)
{
	if (read <= 0) {
		trace.ErrorCheck(copy.readFailure, (long)read);
		return read < 0 ? (status_t)read : B_ERROR;
	}
	ssize_t written = node.WriteAttr(copy.destination, copy.type, 0, copy_buffer().data(),
		(size_t)read);
	if (written <= 0) {
		trace.ErrorCheck(copy.writeFailure, (long)written);
		return written < 0 ? (status_t)written : B_ERROR;
	}
	presence.Wrote(copy.destination);
	return B_OK;
}

// What the copy buffer holds after a read of `read` bytes, kept when it is
// a whole icon of `length` bytes.
bool
keep_icon(ssize_t read, size_t length, uint8* bits)
{
	if (read != (ssize_t)length)
		return false;
	memcpy(bits, copy_buffer().data(), length);
	return true;
}

}  // namespace

ssize_t
read_large_icon(BNode& node, const AttrPresence& presence)
{
	return read_source(node, presence, kLargeBackup);
}

ssize_t
read_large_backup(BNode& node, const AttrPresence& presence)
{
	return read_source(node, presence, kLargeRestore);
}

status_t
backup_icon_pair(BNode& node, AttrPresence& presence, ssize_t largeRead, HeldTrace& trace,
	ShownIcons* shown)
{
	// Backing up leaves the icons as they are: what was read is what the
	// file shows.
	shown->large = keep_icon(largeRead, sizeof(shown->largeBits), shown->largeBits);
	shown->mini = false;
	status_t status = write_copy(node, presence, kLargeBackup, largeRead, trace);
	if (status != B_OK) {
		// Older backups of an unlabelled file hold the icons it has now,
		// so none of them is the only copy of anything.
		remove_if_there(node, presence, LARGE_BACKUP_ATTR);
		remove_if_there(node, presence, MINI_BACKUP_ATTR);
		return status;
	}
	// The mini copy is due only when the file has a mini icon: one that
	// can't be read at all (absent, or refused) is skipped without a word,
	// as a failed GetAttrInfo would be, while an empty one still fails.
	ssize_t miniRead = read_source(node, presence, kMiniBackup);
	if (miniRead >= 0) {
		shown->mini = keep_icon(miniRead, sizeof(shown->miniBits), shown->miniBits);
		status = write_copy(node, presence, kMiniBackup, miniRead, trace);
	} else {
		status = remove_if_there(node, presence, MINI_BACKUP_ATTR);
		if (status == B_ENTRY_NOT_FOUND)
			status = B_OK;
	}
	if (status != B_OK) {
		remove_if_there(node, presence, LARGE_BACKUP_ATTR);
		remove_if_there(node, presence, MINI_BACKUP_ATTR);
	}
	return status;
}

status_t
restore_icons(BNode& node, AttrPresence& presence, ssize_t largeRead, HeldTrace& trace,
	ShownIcons* shown)
{
	status_t status = write_copy(node, presence, kLargeRestore, largeRead, trace);
	shown->large = status == B_OK
		&& keep_icon(largeRead, sizeof(shown->largeBits), shown->largeBits);
	shown->mini = false;
	ssize_t miniRead = read_source(node, presence, kMiniRestore);
	if (miniRead < 0)
		return status;
	status_t mini = write_copy(node, presence, kMiniRestore, miniRead, trace);
	shown->mini = mini == B_OK && keep_icon(miniRead, sizeof(shown->miniBits), shown->miniBits);
	return status != B_OK ? status : mini;
}
