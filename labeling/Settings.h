// The main program's settings file: one flattened BMessage in the per-user
// settings folder, "Tovarra"/"Huemark".
#pragma once

#include <SupportDefs.h>

class BMessage;
class BPath;

// The file's path, built without creating anything; the status of
// find_directory when the settings folder can't be named.
status_t settings_file_path(BPath* path);

// Replaces `settings` with the file's message. B_OK when the file was
// opened (whatever could be unflattened is kept; a damaged file may leave
// the message empty) and also when there is no settings folder at all, a
// case the readers pass over silently. Otherwise the status of opening the
// file, for the reader's own diagnostic ("file.SetTo() " …); the message is
// then empty.
status_t load_settings_file(BMessage* settings);

// Writes `settings` as the whole new content of the file by the platform's
// rule for replacing a file (platform/support/AtomicFile.h): missing folders
// are made (0700), a link's target is replaced in its own folder, the mode
// is kept (new files 0600), an unreadable file is never written over, and a
// damaged one is kept as "Huemark.damaged". The last two print one trace
// line ("Settings: ..."); otherwise nothing is printed. B_OK or the first
// failure's status.
status_t save_settings_file(const BMessage& settings);

// The options as the picker and the engine read them: true when absent or
// not a bool.
bool settings_do_tint(const BMessage* settings);
bool settings_do_modify(const BMessage* settings);
