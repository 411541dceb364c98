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

bool
copy_attr(BNode& node, const IconCopy& copy)
{
	attr_info info;
	status_t status = node.GetAttrInfo(copy.source, &info);
	if (status != B_OK) {
		error_check(copy.readFailure, status);
		return false;
	}
	// An empty value reads as 0 bytes, which counts as a failed read.
	size_t size = info.size > 0 ? (size_t)info.size : 0;
	std::vector<char> buffer(size + 1);
	ssize_t read = node.ReadAttr(copy.source, copy.type, 0, buffer.data(), size);
	if (read <= 0) {
		error_check(copy.readFailure, (long)read);
		return false;
	}
	ssize_t written = node.WriteAttr(copy.destination, copy.type, 0, buffer.data(), (size_t)read);
	if (written <= 0) {
		error_check(copy.writeFailure, (long)written);
		return false;
	}
	return true;
}

bool
has_attr(const BNode& node, const char* name)
{
	attr_info info;
	return node.GetAttrInfo(name, &info) == B_OK;
}

}  // namespace

bool
backup_icons(BNode& node)
{
	bool ok = copy_attr(node, kLargeBackup);
	if (has_attr(node, MINI_ICON_ATTR))
		ok = copy_attr(node, kMiniBackup) && ok;
	return ok;
}

bool
restore_icons(BNode& node)
{
	bool ok = copy_attr(node, kLargeRestore);
	if (has_attr(node, MINI_BACKUP_ATTR))
		ok = copy_attr(node, kMiniRestore) && ok;
	return ok;
}
