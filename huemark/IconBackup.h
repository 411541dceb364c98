// The attribute copies between a file's own icons and the labelling
// engine's backups, shared by applying and removing a label.
#pragma once

class BNode;

// Copies BEOS:L:STD_ICON to HUEMARK:L:ICON_BKP and, when the file has one,
// BEOS:M:STD_ICON to HUEMARK:M:ICON_BKP, overwriting older backups. Prints
// each failed read or write. True when every copy that was due succeeded.
bool backup_icons(BNode& node);

// The reverse: the large backup back to BEOS:L:STD_ICON and, when there is
// a mini backup, that to BEOS:M:STD_ICON. The backups stay. True when every
// copy that was due succeeded.
bool restore_icons(BNode& node);
