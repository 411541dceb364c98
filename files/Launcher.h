// Opening a file with the user's default application and asking the file
// manager to show it, each on a short-lived thread of its own, so the
// window never waits for a child process or a D-Bus reply. When done, the
// thread posts kMsgLaunched (with "path", "how" and "status") to `reply`.
//
// Opening runs `xdg-open PATH` (found on PATH, started with posix_spawnp,
// the path a plain argument, no shell). Showing calls ShowItems of
// org.freedesktop.FileManager1 on the session bus (`gdbus call`, a child
// process, with the file's URI as a plain argument); without a session
// bus, or when no file manager answers within 5 seconds, it opens the
// file's folder instead.
#pragma once

#include <string>

#include <Messenger.h>
#include <SupportDefs.h>

void open_with_default_application(const std::string& path, BMessenger reply);
void show_in_folder(const std::string& path, const std::string& folder, BMessenger reply);

// The blocking steps, for the threads above and for tests: run `xdg-open`
// on `target` and wait for it (B_OK when it ran and exited 0).
status_t run_xdg_open(const std::string& target);
// Calls ShowItems for `path`; B_OK when a file manager took the call.
status_t call_show_items(const std::string& path);
// `path` as a file:// URI, every byte but unreserved ones and '/'
// percent-encoded.
std::string file_uri(const std::string& path);
