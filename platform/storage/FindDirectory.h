// find_directory: where the user's files of each kind belong, following the
// XDG base directory rules.
#pragma once

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which : int32 {
	B_USER_DIRECTORY = 3000,     // $HOME
	B_USER_SETTINGS_DIRECTORY,   // $XDG_CONFIG_HOME, else ~/.config
	B_USER_CONFIG_DIRECTORY,     // the same
	B_USER_DATA_DIRECTORY,       // $XDG_DATA_HOME, else ~/.local/share
	B_USER_CACHE_DIRECTORY,      // $XDG_CACHE_HOME, else ~/.cache
	B_SYSTEM_TEMP_DIRECTORY,     // $TMPDIR, else /tmp
};

// B_ENTRY_NOT_FOUND when the directory can't be named (no absolute HOME
// and no absolute XDG variable for it). With `create`, missing directories
// are made (mode 0700). `volume` is accepted for the interface's sake and
// ignored: every directory here is per user.
status_t find_directory(directory_which which, BPath* path, bool create = false,
	BVolume* volume = nullptr);
