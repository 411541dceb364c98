// The file managers' action files, as the build embeds them from
// data/actions/ (the same files cmake installs for system-wide use). Each
// holds "@HUEMARK@" where the command goes; the script holds "@PREFIX@"
// where its file manager's variable prefix goes.
#pragma once

namespace actions {

extern const char* const kNemoAction;
extern const char* const kFileManagerAction;
extern const char* const kServiceMenu;
extern const char* const kScript;
extern const char* const kThunarAction;

// Every file written from a template carries this, so removal deletes only
// files that the installer wrote.
constexpr const char* kMarker = "X-Huemark-Action";

}  // namespace actions
