// The attribute copies between a file's own icons and the labelling
// engine's backups, shared by applying and removing a label.
#pragma once

#include <sys/types.h>

class BNode;

// Copies BEOS:L:STD_ICON to HUEMARK:L:ICON_BKP and, when the file has one,
// BEOS:M:STD_ICON to HUEMARK:M:ICON_BKP, overwriting older backups. Prints
// each failed read or write. True when every copy that was due succeeded.
bool backup_icons(BNode& node);

// The reverse: the large backup back to BEOS:L:STD_ICON and, when there is
// a mini backup, that to BEOS:M:STD_ICON. The backups stay. True when every
// copy that was due succeeded.
bool restore_icons(BNode& node);

// The file's own large icon (read_large_icon) or the large backup
// (read_large_backup) read whole into this thread's copy buffer: its size,
// or the failed read's status, B_ENTRY_NOT_FOUND when it is absent. A
// result of 0 or more says the attribute exists, as GetAttrInfo would.
ssize_t read_large_icon(BNode& node);
ssize_t read_large_backup(BNode& node);

// backup_icons() and restore_icons() going on from that read, so a row
// that had to know whether the attribute exists reads it only once. Nothing
// else may use the copy buffer between the read and the call.
bool backup_icons(BNode& node, ssize_t largeRead);
bool restore_icons(BNode& node, ssize_t largeRead);
