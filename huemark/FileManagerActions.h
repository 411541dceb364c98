// The right-click entry "Label…" in the file managers, for the current
// user: Thunar's custom actions, a Nemo action, Caja's and Nautilus's
// scripts, a FileManager-Actions entry (PCManFM) and Dolphin's service
// menus (Plasma 6 and 5). Installing writes them (again, when they are
// ours), removing deletes only what carries our marker; both can run any
// number of times. Each step is reported on `report`, one line each.
#pragma once

#include <cstdio>
#include <string>

#include <SupportDefs.h>

namespace actions {

// The command the actions run: "Huemark" when PATH finds this executable
// under that name, its absolute path otherwise (a build tree, a prefix off
// PATH). Empty when even that cannot be written into the action files.
std::string huemark_command();

// B_OK when every action is in place; otherwise the first failure, after
// trying all of them.
status_t install_actions(const std::string& command, FILE* report);
status_t remove_actions(FILE* report);

// The per-user folders they go to, from XDG_CONFIG_HOME and XDG_DATA_HOME
// (or their defaults under HOME).
std::string config_home();
std::string data_home();

}  // namespace actions
