// RemoveLabel: undoing a label, from the backups when there are any.
#include "RemoveLabel.h"

#include "AddLabel.h"
#include "ErrorCheck.h"
#include "IconBackup.h"
#include "RunReport.h"

#include <Entry.h>
#include <Message.h>
#include <Node.h>

#include <cstdio>
#include <ctime>

namespace {

void
remove_attr(BNode& node, const char* name, const char* failure)
{
	status_t status = node.RemoveAttr(name);
	if (status != B_OK)
		error_check(failure, status);
}

// `node` is the file the ref leads to with links followed.
void
unlabel_file(BNode& node)
{
	attr_info info;

	if (node.GetAttrInfo(LABEL_ATTR, &info) != B_OK) {
		printf("NO LABEL\n");
		return;
	}
	printf("GOT LABEL\n");
	remove_attr(node, LABEL_ATTR, "node.RemoveAttr(" LABEL_ATTR ") ");
	// Reading the backup answers whether there is one and is the
	// restore's read too.
	ssize_t largeBackup = read_large_backup(node);
	if (largeBackup < 0) {
		printf("NO BACKUP-ICON\n");
		remove_attr(node, LARGE_ICON_ATTR, "node.RemoveAttr(" LARGE_ICON_ATTR ") ");
		remove_attr(node, MINI_ICON_ATTR, "node.RemoveAttr(" MINI_ICON_ATTR ") ");
		return;
	}
	printf("GOT BACKUP-ICON\n");
	// The backups are the only copy of the file's own icons: after a failed
	// restore they stay, so a later removal can try again.
	if (!restore_icons(node, largeBackup))
		return;
	remove_attr(node, LARGE_BACKUP_ATTR, "node.RemoveAttr(" LARGE_BACKUP_ATTR ") ");
	remove_attr(node, MINI_BACKUP_ATTR, "node.RemoveAttr(" MINI_BACKUP_ATTR ") ");
}

}  // namespace

void
RemoveLabel(BMessage* refs, bool doModify, LabelRunReport* report)
{
	if (refs == nullptr)
		return;
	entry_ref ref;
	while (refs->FindRef("refs", 0, &ref) == B_OK) {
		{
			// One open serves the row and the modification time; a file
			// that could not be opened is looked up again for the time, as
			// it may have appeared since.
			BNode node(&ref);
			unlabel_file(node);
			if (doModify) {
				if (node.InitCheck() == B_OK) {
					node.SetModificationTime(time(NULL));
				} else {
					BEntry entry(&ref, true);
					entry.SetModificationTime(time(NULL));
				}
			}
		}
		// A file's trace leaves in one piece when standard output is in
		// blocks (see set_stdout_buffering).
		fflush(stdout);
		if (report != nullptr)
			report->FileDone();
		if (refs->RemoveData("refs", 0) != B_OK)
			break;
	}
}
