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

// Writes `settings` as the file's whole new content. The message goes to a
// temporary file in the same folder, is synced and then renamed over the
// old file, so a failure at any step leaves the old settings as they were.
// Creates "Tovarra" when it is missing.
status_t save_volume_settings(const BMessage& settings);
