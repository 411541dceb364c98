// AddLabel: the per-file decision between the seven ways of labelling,
// from the file's attributes and the two options.
#include "AddLabel.h"

#include "ErrorCheck.h"
#include "IconBackup.h"
#include "IconColoring.h"
#include "IconLookup.h"
#include "LabelPalette.h"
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
set_modification_time(const entry_ref* ref, BNode& node)
{
	if (node.InitCheck() == B_OK) {
		node.SetModificationTime(time(NULL));
		return;
	}
	BEntry entry(ref, true);
	entry.SetModificationTime(time(NULL));
}

bool
has_attr(const BNode& node, const char* name)
{
	attr_info info;
	return node.GetAttrInfo(name, &info) == B_OK;
}

void
write_label(BNode& node, const char* name)
{
	ssize_t written = node.WriteAttr(LABEL_ATTR, B_STRING_TYPE, 0, name, strlen(name) + 1);
	if (written <= 0)
		error_check("node.WriteAttr(" LABEL_ATTR ") ", (long)written);
}

// The icons the file shows now, its own after a backup or a restore. Both
// are asked for; false when either failed, the bitmap then being undefined.
bool
refresh_icons(BNodeInfo& nodeInfo, BBitmap* large, BBitmap* mini)
{
	bool ok = true;
	status_t status = nodeInfo.GetTrackerIcon(large, B_LARGE_ICON);
	if (status != B_OK) {
		error_check("node_info.GetTrackerIcon(large_icon) ", status);
		ok = false;
	}
	status = nodeInfo.GetTrackerIcon(mini, B_MINI_ICON);
	if (status != B_OK) {
		error_check("node_info.GetTrackerIcon(mini_icon) ", status);
		ok = false;
	}
	return ok;
}

void
tint_and_set(BNodeInfo& nodeInfo, BBitmap* large, BBitmap* mini, rgb_color color)
{
	tint_icon_data((unsigned char*)large->Bits(), large->BitsLength(), color);
	tint_icon_data((unsigned char*)mini->Bits(), mini->BitsLength(), color);
	status_t status = nodeInfo.SetIcon(large, B_LARGE_ICON);
	if (status != B_OK)
		error_check("node_info.SetIcon(large_icon) ", status);
	status = nodeInfo.SetIcon(mini, B_MINI_ICON);
	if (status != B_OK)
		error_check("node_info.SetIcon(mini_icon) ", status);
}

// The scratch pair that carries icons between the lookup or refresh, the
// tint and the write. Made only for the rows that change icons: most files
// of a batch labelled with tinting off never need one.
struct IconPair {
	BBitmap large{BRect(0, 0, 31, 31), B_CMAP8, true};
	BBitmap mini{BRect(0, 0, 15, 15), B_CMAP8, true};
};

void
lookup_tint_and_set(entry_ref* ref, BNodeInfo& nodeInfo, rgb_color color)
{
	IconPair icons;
	BBitmap* large = &icons.large;
	BBitmap* mini = &icons.mini;
	status_t status = icon_lookup_on_node(ref, nodeInfo, large, mini);
	if (status != B_OK) {
		error_check("MyGetTrackerIcon() ", status);
		return;
	}
	tint_and_set(nodeInfo, large, mini, color);
}

void
refresh_tint_and_set(BNodeInfo& nodeInfo, rgb_color color)
{
	IconPair icons;
	if (refresh_icons(nodeInfo, &icons.large, &icons.mini))
		tint_and_set(nodeInfo, &icons.large, &icons.mini, color);
}

// `node` is the file the ref leads to with links followed, opened once for
// every step of the row (and for the lookup, which asks the same file).
void
label_file(entry_ref* ref, BNode& node, const char* name, bool doTint, bool hasColor,
	rgb_color color)
{
	BNodeInfo nodeInfo(&node);

	if (!has_attr(node, LABEL_ATTR)) {
		printf("NO LABEL\n");
		write_label(node, name);
		// Reading the icon answers whether the file has one and is the
		// backup's read too.
		ssize_t largeIcon = read_large_icon(node);
		if (largeIcon < 0) {
			printf("NO ICON\n");
			if (doTint && hasColor)
				lookup_tint_and_set(ref, nodeInfo, color);
			return;
		}
		printf("GOT ICON\n");
		// A backup that failed is the only copy of the user's icon that
		// could have been made: overwriting the icon now would lose it.
		bool backedUp = backup_icons(node, largeIcon);
		if (!doTint || !hasColor || !backedUp)
			return;
		refresh_tint_and_set(nodeInfo, color);
		return;
	}

	printf("LABEL\n");
	write_label(node, name);
	if (!doTint || !hasColor)
		return;
	ssize_t largeBackup = read_large_backup(node);
	if (largeBackup < 0) {
		printf("NO BACKUP-ICON\n");
		lookup_tint_and_set(ref, nodeInfo, color);
		return;
	}
	printf("GOT BACKUP-ICON\n");
	// Tinting starts again from the untinted icon, so relabelling gives the
	// same icons as a first labelling with the new colour.
	restore_icons(node, largeBackup);
	refresh_tint_and_set(nodeInfo, color);
}

}  // namespace

void
AddLabel(BMessage* refs, BString* label, bool doTint, bool doModify, BMessage* settings,
	LabelRunReport* report)
{
	if (refs == nullptr)
		return;
	// Files of one type and preferred application share the lookup's
	// answer for the whole run.
	IconLookupRun lookupRun;
	const char* name = label != nullptr ? label->String() : "";
	rgb_color color = Black;
	bool hasColor = label_color_for_name(settings, name, &color);
	if (doTint && !hasColor)
		printf("NO COLOR: no label slot is named \"%s\", icons left as they are\n", name);

	entry_ref ref;
	while (refs->FindRef("refs", 0, &ref) == B_OK) {
		{
			BNode node(&ref);
			label_file(&ref, node, name, doTint, hasColor, color);
			if (doModify)
				set_modification_time(&ref, node);
		}
		// A file's trace leaves in one piece when standard output is in
		// blocks (see set_stdout_buffering).
		fflush(stdout);
		if (report != nullptr)
			report->FileDone();
		// A reference that can't be removed would be found again forever.
		if (refs->RemoveData("refs", 0) != B_OK)
			break;
	}
}
