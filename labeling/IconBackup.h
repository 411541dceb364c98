// The attribute copies between a file's own icons and the labelling
// engine's backups, shared by applying and removing a label. Their trace
// lines go to a HeldTrace, since the engine makes some of these copies
// before the steps whose lines come first.
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

class AttrPresence;
class BNode;
class HeldTrace;

// The file's own large icon (read_large_icon) or the large backup
// (read_large_backup) read whole into this thread's copy buffer: its size,
// or the failed read's status, B_ENTRY_NOT_FOUND when it is absent. A
// result of 0 or more says the attribute exists, as GetAttrInfo would.
// `presence` (here and below) spares the calls for what the file lacks and
// learns of the copies written.
ssize_t read_large_icon(BNode& node, const AttrPresence& presence);
ssize_t read_large_backup(BNode& node, const AttrPresence& presence);

// The file's own icons as the copies below found them, for the refresh of
// the icons the file shows that follows them: a size is known when its copy
// read exactly a whole icon (what the platform's icon getter reads too) and,
// for a restore, wrote it to the file.
struct ShownIcons {
	bool large = false;
	bool mini = false;
	uint8 largeBits[32 * 32];
	uint8 miniBits[16 * 16];
};

// Backs up the icons as a pair or not at all, going on from
// read_large_icon() (nothing else may use the copy buffer in between):
// BEOS:L:STD_ICON to HUEMARK:L:ICON_BKP, then BEOS:M:STD_ICON to
// HUEMARK:M:ICON_BKP when the file has a mini icon, else an older mini
// backup is removed, so the pair never mixes two moments. A failed large
// copy writes no mini backup; after any failure no backup is left at all. B_OK, or the first failure's status (B_ERROR for a read that
// gave nothing), the failed read or write printed into `trace`.
status_t backup_icon_pair(BNode& node, AttrPresence& presence, ssize_t largeRead,
	HeldTrace& trace, ShownIcons* shown);

// The reverse, going on from read_large_backup(): the large backup back to
// BEOS:L:STD_ICON and, when there is a mini backup, that to
// BEOS:M:STD_ICON. The backups stay. B_OK, or the first failure's status.
status_t restore_icons(BNode& node, AttrPresence& presence, ssize_t largeRead,
	HeldTrace& trace, ShownIcons* shown);
