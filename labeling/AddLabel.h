// Applying a label to a batch of files: META:label, icon backups, tinted
// icons and the modification time. Runs on the caller's thread and prints
// its trace to standard output.
#pragma once

#include <SupportDefs.h>

class BMessage;
class BString;
class LabelRunReport;

// The file attributes the labelling engine owns or touches.
#define LABEL_ATTR "META:label"
#define LARGE_ICON_ATTR "BEOS:L:STD_ICON"
#define MINI_ICON_ATTR "BEOS:M:STD_ICON"
#define LARGE_BACKUP_ATTR "HUEMARK:L:ICON_BKP"
#define MINI_BACKUP_ATTR "HUEMARK:M:ICON_BKP"

// Consumes the "refs" field of `refs` file by file (the other fields stay).
// `settings` is read only for the slot names, to find the label's colour.
// `report`, when given, learns of each file's failure and of each file done.
void AddLabel(BMessage* refs, BString* label, bool doTint, bool doModify, BMessage* settings,
	LabelRunReport* report = nullptr);
