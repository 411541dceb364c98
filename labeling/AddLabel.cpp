// AddLabel: the per-file decision between the seven ways of labelling,
// from the file's attributes and the two options.
#include "AddLabel.h"

#include "AttrPresence.h"
#include "ErrorCheck.h"
#include "FileBatch.h"
#include "FileRun.h"
#include "IconBackup.h"
#include "IconColoring.h"
#include "IconLookup.h"
#include "LabelMirror.h"
#include "LabelPalette.h"
#include "LabellingTints.h"
#include "RunReport.h"

#include <Bitmap.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <String.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The file's modification time, on the node already open when there is one;
// a file that could not be opened is looked up again, as it may have
// appeared since.
void
set_modification_time(const entry_ref* ref, BNode& node, FileRun& run)
{
	status_t status;
	if (node.InitCheck() == B_OK) {
		status = node.SetModificationTime(time(NULL));
	} else {
		BEntry entry(ref, true);
		status = entry.SetModificationTime(time(NULL));
	}
	if (status != B_OK)
		run.Fail(status);
}

bool
has_attr(const BNode& node, const AttrPresence& presence, const char* name)
{
	if (!presence.MayHave(name))
		return false;
	attr_info info;
	return node.GetAttrInfo(name, &info) == B_OK;
}

// True when the label is on the file.
bool
write_label(BNode& node, AttrPresence& presence, const char* name, FileRun& run)
{
	ssize_t written = node.WriteAttr(LABEL_ATTR, B_STRING_TYPE, 0, name, strlen(name) + 1);
	if (written > 0) {
		presence.Wrote(LABEL_ATTR);
		return true;
	}
	error_check("node.WriteAttr(" LABEL_ATTR ") ", (long)written);
	run.Fail(written < 0 ? (status_t)written : B_ERROR);
	return false;
}

// The icons the file shows now, its own after a backup or a restore. Both
// are asked for; false when either failed, the bitmap then being undefined.
// A size the backup or restore just read (or wrote) whole is what the file
// shows, and is not read again; the others are asked as GetTrackerIcon
// would, through the lookup run's memory.
bool
refresh_icons(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence,
	const ShownIcons& shown, BBitmap* large, BBitmap* mini, FileRun& run)
{
	bool ok = true;
	status_t status = B_OK;
	if (shown.large)
		memcpy(large->Bits(), shown.largeBits, sizeof(shown.largeBits));
	else
		status = shown_icon(node, nodeInfo, presence, large, B_LARGE_ICON);
	if (status != B_OK) {
		error_check("node_info.GetTrackerIcon(large_icon) ", status);
		run.Fail(status);
		ok = false;
	}
	status = B_OK;
	if (shown.mini)
		memcpy(mini->Bits(), shown.miniBits, sizeof(shown.miniBits));
	else
		status = shown_icon(node, nodeInfo, presence, mini, B_MINI_ICON);
	if (status != B_OK) {
		error_check("node_info.GetTrackerIcon(mini_icon) ", status);
		run.Fail(status);
		ok = false;
	}
	return ok;
}

void
tint_and_set(BNodeInfo& nodeInfo, AttrPresence& presence, BBitmap* large, BBitmap* mini,
	rgb_color color, FileRun& run)
{
	tint_icon_data((unsigned char*)large->Bits(), large->BitsLength(), color);
	tint_icon_data((unsigned char*)mini->Bits(), mini->BitsLength(), color);
	status_t status = nodeInfo.SetIcon(large, B_LARGE_ICON);
	if (status != B_OK) {
		error_check("node_info.SetIcon(large_icon) ", status);
		run.Fail(status);
	} else {
		presence.Wrote(LARGE_ICON_ATTR);
	}
	status = nodeInfo.SetIcon(mini, B_MINI_ICON);
	if (status != B_OK) {
		error_check("node_info.SetIcon(mini_icon) ", status);
		run.Fail(status);
	} else {
		presence.Wrote(MINI_ICON_ATTR);
	}
}

// The scratch pair that carries icons between the lookup or refresh, the
// tint and the write. Made only for the rows that change icons: most files
// of a batch labelled with tinting off never need one.
struct IconPair {
	BBitmap large{BRect(0, 0, 31, 31), B_CMAP8, true};
	BBitmap mini{BRect(0, 0, 15, 15), B_CMAP8, true};
};

// What the lookup's icons may be written over.
enum class TintOver {
	kAnything,		// a file without a large icon of its own that is now labelled
	kOnlyTints,		// a labelled file without a backup: its own large icon, if any,
					// may be a user's icon kept because its backup failed
	kNothing,		// the label could not be written: look up, write nothing
};

void
lookup_tint_and_set(BNode& node, AttrPresence& presence, const entry_ref* ref,
	BNodeInfo& nodeInfo, rgb_color color, TintOver over, FileRun& run)
{
	IconPair icons;
	BBitmap* large = &icons.large;
	BBitmap* mini = &icons.mini;
	LookupOrigin origin;
	status_t status = icon_lookup_on_node(ref, node, nodeInfo, presence, large, mini, &origin);
	if (status != B_OK) {
		error_check("MyGetTrackerIcon() ", status);
		run.Fail("no icon found to tint");
		return;
	}
	if (over == TintOver::kNothing)
		return;
	if (over == TintOver::kOnlyTints) {
		BaseIcons base(node, nodeInfo, presence);
		if (!origin.platformChoice)
			base.Adopt(large, mini);
		// The lookup may have read the very icon to judge.
		OwnIcon own = origin.ownLarge
			? classify_icon((const uint8*)large->Bits(), 1024, B_LARGE_ICON, base)
			: classify_own_icon(node, presence, B_LARGE_ICON, base);
		if (own == OwnIcon::kUsers)
			return;
	}
	tint_and_set(nodeInfo, presence, large, mini, color, run);
}

void
refresh_tint_and_set(BNode& node, BNodeInfo& nodeInfo, AttrPresence& presence,
	const ShownIcons& shown, rgb_color color, FileRun& run)
{
	IconPair icons;
	if (refresh_icons(node, nodeInfo, presence, shown, &icons.large, &icons.mini, run))
		tint_and_set(nodeInfo, presence, &icons.large, &icons.mini, color, run);
}

// `node` is the file the ref leads to with links followed, opened once for
// every step of the row (and for the lookup, which asks the same file).
//
// The order of the system calls keeps the file's own icons safe whatever
// step a run is stopped at: a file's own icons are backed up, as a pair,
// before the label goes on, and icons are tinted only once the label is on
// and, for its own icons, the backup was made. So an unlabelled file still
// shows its own icons (any backup it carries is a copy of them), and a
// labelled file with tinted own icons has their backup. The trace keeps
// the order of the decisions: lines of a step done early are held back.
void
label_file(entry_ref* ref, BNode& node, AttrPresence& presence, const char* name, bool doTint,
	bool hasColor, rgb_color color, FileRun& run)
{
	BNodeInfo nodeInfo(&node);

	if (!has_attr(node, presence, LABEL_ATTR)) {
		// Reading the icon answers whether the file has one and is the
		// backup's read too.
		ssize_t largeIcon = read_large_icon(node, presence);
		if (largeIcon < 0) {
			printf("NO LABEL\n");
			bool labelled = write_label(node, presence, name, run);
			printf("NO ICON\n");
			// Tinted icons on a file without its label would pass for
			// its own at the next labelling.
			if (doTint && hasColor)
				lookup_tint_and_set(node, presence, ref, nodeInfo, color,
					labelled ? TintOver::kAnything : TintOver::kNothing, run);
			return;
		}
		HeldTrace backupTrace;
		ShownIcons shown;
		status_t backup = backup_icon_pair(node, presence, largeIcon, backupTrace, &shown);
		printf("NO LABEL\n");
		bool labelled = write_label(node, presence, name, run);
		printf("GOT ICON\n");
		backupTrace.Print();
		if (backup != B_OK)
			run.Fail(backup);
		// Without a backup the icon is the only copy of the user's icon;
		// without the label a tint would pass for it at the next run.
		if (!doTint || !hasColor || backup != B_OK || !labelled)
			return;
		refresh_tint_and_set(node, nodeInfo, presence, shown, color, run);
		return;
	}

	printf("LABEL\n");
	write_label(node, presence, name, run);
	if (!doTint || !hasColor)
		return;
	ssize_t largeBackup = read_large_backup(node, presence);
	if (largeBackup < 0) {
		printf("NO BACKUP-ICON\n");
		lookup_tint_and_set(node, presence, ref, nodeInfo, color, TintOver::kOnlyTints, run);
		return;
	}
	printf("GOT BACKUP-ICON\n");
	// Tinting starts again from the untinted icon, so relabelling gives the
	// same icons as a first labelling with the new colour.
	HeldTrace restoreTrace;
	ShownIcons shown;
	status_t restore = restore_icons(node, presence, largeBackup, restoreTrace, &shown);
	restoreTrace.Print();
	if (restore != B_OK)
		run.Fail(restore);
	refresh_tint_and_set(node, nodeInfo, presence, shown, color, run);
}

}  // namespace

void
AddLabel(BMessage* refs, BString* label, bool doTint, bool doModify, BMessage* settings,
	LabelRunReport* report)
{
	if (refs == nullptr)
		return;
	// The lookup's answers and the type database's are kept for the whole run.
	IconLookupRun lookupRun;
	const char* name = label != nullptr ? label->String() : "";
	rgb_color color = Black;
	bool hasColor = label_color_for_name(settings, name, &color);
	if (doTint && !hasColor)
		printf("NO COLOR: no label slot is named \"%s\", icons left as they are\n", name);

	LabelMirror mirror(name, settings);
	for_each_file(refs, report, mirror, [&](entry_ref& ref, BNode& node, AttrPresence& presence,
		FileRun& run) {
		label_file(&ref, node, presence, name, doTint, hasColor, color, run);
		if (doModify)
			set_modification_time(&ref, node, run);
	});
}
