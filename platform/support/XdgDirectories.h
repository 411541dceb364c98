// Where the user's files of each kind belong, by the XDG base directory
// rules, resolved in this one place for the whole platform; and the one way
// to make a missing folder chain.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <SupportDefs.h>

namespace platform {

enum class XdgDirectory {
	kHome,     // $HOME
	kConfig,   // $XDG_CONFIG_HOME, else ~/.config
	kData,     // $XDG_DATA_HOME, else ~/.local/share
	kState,    // $XDG_STATE_HOME, else ~/.local/state
	kCache,    // $XDG_CACHE_HOME, else ~/.cache
	kRuntime,  // $XDG_RUNTIME_DIR; no default
};

// A variable counts only when it holds an absolute path (unset, empty and
// relative values are ignored, as the rules say); otherwise the default
// under HOME, which must itself be absolute. There is deliberately no
// fallback to the password database: a process without a HOME (a test's
// sandbox, a stripped environment) gets B_ENTRY_NOT_FOUND rather than
// somebody's real settings. The runtime directory has no default: the
// caller picks its own fallback. Nothing is created.
status_t xdg_directory(XdgDirectory which, std::string* path);

// The folders searched for shared data after the data home: the absolute
// entries of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> xdg_data_dirs();

// Makes every missing folder of `path` (absolute), each with `mode` (0700
// for the user's XDG folders); an existing folder, or a link to one, is no
// obstacle. B_NOT_A_DIRECTORY when a component is something else.
status_t create_directory_chain(const std::string& path, mode_t mode = 0700);

}  // namespace platform
