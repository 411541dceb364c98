// The indexer's settings file: one flattened BMessage holding the point
// "winloc", in the per-user settings folder under "Tovarra"/"Huemark-Volumes".
#pragma once

#include <SupportDefs.h>

class BMessage;
class BPath;

// The file's path; the status of find_directory when the user settings
// folder can't be named.
status_t volume_settings_path(BPath* path);

// Opens the file and unflattens it into `settings` (left empty when the
// content does not unflatten). Returns the status of opening the file.
status_t load_volume_settings(BMessage* settings);

// Writes `settings` as the file's whole new content by the platform's rule
// for replacing a file (platform/support/AtomicFile.h): missing folders are
// made, a link's target is replaced, the mode is kept (new files 0600), an
// unreadable file is never written over and a damaged one is kept as
// "Huemark-Volumes.damaged"; the last two print one trace line.
status_t save_volume_settings(const BMessage& settings);
