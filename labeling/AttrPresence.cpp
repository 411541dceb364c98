// AttrPresence: one listing of a file's attribute names instead of a read
// per name that is not there.
#include "AttrPresence.h"

#include <Node.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {

// Whether a read of the file's user attributes would be allowed, so that a
// name missing from the listing means the read would find nothing (and not
// be refused). Decided from the mode bits only where they are the whole
// answer: the owner's bits for the owner (access lists never narrow them),
// and root, who reads regardless.
bool
reads_allowed(const struct stat& st, uid_t caller)
{
	return caller == 0 || (st.st_uid == caller && (st.st_mode & S_IRUSR) != 0);
}

}  // namespace

AttrPresence::AttrPresence(BNode& node, uid_t caller)
{
	if (node.InitCheck() != B_OK || !reads_allowed(node.StatWhenSet(), caller))
		return;
	if (node.RewindAttrs() != B_OK)
		return;
	char name[B_ATTR_NAME_LENGTH];
	status_t status;
	while ((status = node.GetNextAttrName(name)) == B_OK)
		fNames.emplace_back(name);
	bool typesRecord = true;
	bool typesListed =
		status == B_ENTRY_NOT_FOUND && node.ListedTypesRecord(&typesRecord) == B_OK;
	node.RewindAttrs();
	fKnown = status == B_ENTRY_NOT_FOUND;
	if (!fKnown) {
		fNames.clear();
		return;
	}
	if (typesListed && !typesRecord)
		node.AssumeNoTypesRecord();
}

bool
AttrPresence::MayHave(const char* name) const
{
	if (!fKnown)
		return true;
	return std::find(fNames.begin(), fNames.end(), name) != fNames.end();
}

void
AttrPresence::Wrote(const char* name)
{
	if (fKnown && !MayHave(name))
		fNames.emplace_back(name);
}

void
AttrPresence::Removed(const char* name)
{
	if (fKnown)
		fNames.erase(std::remove(fNames.begin(), fNames.end(), name), fNames.end());
}
