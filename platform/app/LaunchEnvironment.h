// How a launched program receives its initial message: the launcher writes
// the flattened message into an anonymous memory file and the child inherits
// it under the number given in HUEMARK_PLATFORM_LAUNCH_FD. Only the platform
// reads the variable, and it removes it at once so the program's own
// children never see a stale number.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

class BMessage;

namespace platform {

constexpr const char* kLaunchFDVariable = "HUEMARK_PLATFORM_LAUNCH_FD";
constexpr size_t kMaxLaunchMessageSize = 16 * 1024 * 1024;

// The message this process was launched with, or NULL.
BMessage* take_launch_message();

// Starts `program` with `arguments` (arguments[0] is the program's name)
// without a shell, handing it `message` when not NULL. `searchPath` looks the
// program up on PATH. Never waits for the child; a detached thread reaps it.
status_t spawn_program(const std::string& program, const std::vector<std::string>& arguments,
	const BMessage* message, bool searchPath, team_id* team);

}  // namespace platform
