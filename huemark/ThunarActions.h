// Thunar keeps its custom actions in one XML file of the user's,
// ~/.config/Thunar/uca.xml. Ours is merged in with libxml2 (loaded on first
// use, XmlCalls.h): the user's own actions, comments and line breaks stay
// (libxml2 writes an empty element as <name/>, which Thunar reads the same);
// before the file changes, its previous contents are kept beside it as
// uca.xml.huemark-backup. B_NOT_SUPPORTED when libxml2 cannot be loaded.
#pragma once

#include <string>

#include <SupportDefs.h>

namespace actions {

// `actionXml` is our <action> element with the command filled in. Adds it
// or replaces our earlier one (found by its unique-id); the file is left
// untouched when it already holds exactly that. B_BAD_DATA when the file is
// not a Thunar action list: then nothing is written.
status_t thunar_merge_action(const std::string& ucaPath, const std::string& actionXml, bool* changed);
// Takes our action out again; the user's own stay.
status_t thunar_remove_action(const std::string& ucaPath, bool* changed);

constexpr const char* kThunarUniqueId = "huemark-label";

}  // namespace actions
