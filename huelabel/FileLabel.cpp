// Reading META:label through the storage kit.
#include "FileLabel.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include <Errors.h>
#include <Node.h>
#include <TypeConstants.h>

#include "AddLabel.h"

status_t read_file_label(const char* path, std::string* label, bool* labelled)
{
	*labelled = false;
	// The node's own status can't tell a missing file from a missing
	// attribute, so the file is looked at first.
	struct stat st;
	if (stat(path, &st) != 0)
		return status_from_errno(errno);
	BNode node(path);
	if (node.InitCheck() != B_OK)
		return node.InitCheck();
	attr_info info;
	status_t status = node.GetAttrInfo(LABEL_ATTR, &info);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	std::vector<char> buffer(static_cast<size_t>(info.size) + 1);
	ssize_t got = node.ReadAttr(LABEL_ATTR, B_STRING_TYPE, 0, buffer.data(), info.size);
	if (got < 0)
		return static_cast<status_t>(got);
	label->assign(buffer.data(), static_cast<size_t>(got));
	while (!label->empty() && label->back() == '\0')
		label->pop_back();
	*labelled = true;
	return B_OK;
}
