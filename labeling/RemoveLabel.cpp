// RemoveLabel: undoing a label, from the backups when there are any.
#include "RemoveLabel.h"

#include "AddLabel.h"
#include "AttrPresence.h"
#include "ErrorCheck.h"
#include "FileBatch.h"
#include "FileRun.h"
#include "IconBackup.h"
#include "IconLookup.h"
#include "LabelMirror.h"
#include "LabellingTints.h"
#include "RunReport.h"

#include <Entry.h>
#include <Message.h>
#include <Errors.h>
#include <Node.h>
#include <NodeInfo.h>

#include <cstdio>
#include <ctime>

namespace {

// B_OK when the attribute is gone, whether it was there or not; a failure
// other than absence is printed with `failure` and told to the report. An
// attribute the file certainly lacks is not asked to go: the trace says
// what the removal would have said.
status_t
remove_attr(BNode& node, AttrPresence& presence, const char* name, const char* failure,
	HeldTrace& trace, FileRun& run)
{
	status_t status = presence.MayHave(name) ? node.RemoveAttr(name) : B_ENTRY_NOT_FOUND;
	if (status == B_OK || status == B_ENTRY_NOT_FOUND)
		presence.Removed(name);
	if (status == B_OK)
		return B_OK;
	trace.ErrorCheck(failure, status);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	run.Fail(status);
	return status;
}

// One own icon of a labelled file without a backup: removed when labelling
// wrote it (or to print, as ever, that there is none), kept when it is the
// user's, whose backup failed when the file was labelled.
status_t
remove_tinted_icon(BNode& node, AttrPresence& presence, icon_size size, BaseIcons& base,
	HeldTrace& trace, FileRun& run)
{
	if (classify_own_icon(node, presence, size, base) == OwnIcon::kUsers)
		return B_OK;
	if (size == B_LARGE_ICON)
		return remove_attr(node, presence, LARGE_ICON_ATTR,
			"node.RemoveAttr(" LARGE_ICON_ATTR ") ", trace, run);
	return remove_attr(node, presence, MINI_ICON_ATTR, "node.RemoveAttr(" MINI_ICON_ATTR ") ",
		trace, run);
}

// `node` is the file the ref leads to with links followed.
//
// The label comes off last: only once the icons are back (restored from
// the backups, or labelling's tints removed), so a run stopped at any step
// leaves a labelled file that the next run finishes, never an unlabelled
// file showing a tint that the next labelling would take for its own. The
// backups go only after the label. Lines of the steps done before the
// label's removal are held back to keep the trace in decision order.
void
unlabel_file(BNode& node, AttrPresence& presence, FileRun& run)
{
	attr_info info;

	if (!presence.MayHave(LABEL_ATTR) || node.GetAttrInfo(LABEL_ATTR, &info) != B_OK) {
		printf("NO LABEL\n");
		return;
	}
	printf("GOT LABEL\n");
	// Reading the backup answers whether there is one and is the
	// restore's read too.
	ssize_t largeBackup = read_large_backup(node, presence);
	HeldTrace iconTrace;
	HeldTrace labelTrace;
	if (largeBackup < 0) {
		BNodeInfo nodeInfo(&node);
		BaseIcons base(node, nodeInfo, presence);
		status_t large = remove_tinted_icon(node, presence, B_LARGE_ICON, base, iconTrace, run);
		status_t mini = remove_tinted_icon(node, presence, B_MINI_ICON, base, iconTrace, run);
		if (large == B_OK && mini == B_OK)
			remove_attr(node, presence, LABEL_ATTR, "node.RemoveAttr(" LABEL_ATTR ") ",
				labelTrace, run);
		labelTrace.Print();
		printf("NO BACKUP-ICON\n");
		iconTrace.Print();
		return;
	}
	// The backups are the only copy of the file's own icons: after a failed
	// restore they stay, and so does the label, so a later removal tries
	// again.
	ShownIcons shown;
	status_t restore = restore_icons(node, presence, largeBackup, iconTrace, &shown);
	status_t label = restore;
	if (restore == B_OK)
		label = remove_attr(node, presence, LABEL_ATTR, "node.RemoveAttr(" LABEL_ATTR ") ",
			labelTrace, run);
	else
		run.Fail(restore);
	labelTrace.Print();
	printf("GOT BACKUP-ICON\n");
	iconTrace.Print();
	if (label != B_OK)
		return;
	HeldTrace backupTrace;
	remove_attr(node, presence, LARGE_BACKUP_ATTR, "node.RemoveAttr(" LARGE_BACKUP_ATTR ") ",
		backupTrace, run);
	remove_attr(node, presence, MINI_BACKUP_ATTR, "node.RemoveAttr(" MINI_BACKUP_ATTR ") ",
		backupTrace, run);
	backupTrace.Print();
}

}  // namespace

void
RemoveLabel(BMessage* refs, bool doModify, LabelRunReport* report)
{
	if (refs == nullptr)
		return;
	// Telling labelling's tints from a user's icons looks up the icons
	// labelling starts from; their answers are kept for the whole run.
	IconLookupRun lookupRun;
	LabelMirror mirror(nullptr, nullptr);
	for_each_file(refs, report, mirror, [&](entry_ref& ref, BNode& node, AttrPresence& presence,
		FileRun& run) {
		unlabel_file(node, presence, run);
		if (!doModify)
			return;
		// One open serves the row and the modification time; a file that
		// could not be opened is looked up again for the time, as it may
		// have appeared since.
		status_t status;
		if (node.InitCheck() == B_OK) {
			status = node.SetModificationTime(time(NULL));
		} else {
			BEntry entry(&ref, true);
			status = entry.SetModificationTime(time(NULL));
		}
		if (status != B_OK)
			run.Fail(status);
	});
}
