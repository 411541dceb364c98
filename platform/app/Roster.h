// BRoster: starts applications by signature. The executable registered for
// a signature in the per-user type database (platform::TypeDatabase
// kAppPath) is started as a new process with posix_spawn, never through a
// shell. An initial message travels flattened through an inherited
// descriptor, and the new instance delivers it before ReadyToRun. A program
// registered as single-launch that is already running gets the message handed
// over through its local socket instead, and no second process starts.
//
// Threads: every call may be made from any thread (also without a
// BApplication, as in a file manager's add-on call). Launch never waits for
// the started program; a detached thread reaps each child.
#pragma once

#include <SupportDefs.h>

class BMessage;

// Application flags (the resources' "flags", TypeDatabase kAppFlags).
enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};

// The signature of the system's web browser; launched with a URL argument it
// runs the program named in $XDG_CONFIG_HOME/huemark-platform/browser, or
// xdg-open.
#define B_WEB_BROWSER_SIGNATURE "application/x-vnd.Be-NPOS"

class BRoster {
public:
	BRoster();

	// Starts the program registered for `signature`. `initialMessage` (may be
	// NULL) reaches the new instance before ReadyToRun: refs in
	// RefsReceived, anything else in MessageReceived. When the program is
	// single-launch and already running, the message is handed to it and the
	// call returns B_ALREADY_RUNNING with *team set to the running process.
	// Errors: B_BAD_VALUE (invalid signature), B_LAUNCH_FAILED_APP_NOT_FOUND
	// (nothing registered or the executable is gone),
	// B_LAUNCH_FAILED_EXECUTABLE (not executable), or the spawn's status.
	status_t Launch(const char* signature, BMessage* initialMessage = NULL,
		team_id* team = NULL) const;
	// Starts the program with the arguments as its command line (argv[1..]);
	// they reach it in ArgvReceived.
	status_t Launch(const char* signature, int argc, const char* const* args,
		team_id* team = NULL) const;

	// Whether a single-launch instance of `signature` runs for this user.
	bool IsRunning(const char* signature) const;
	// The executable registered for the signature.
	status_t FindAppPath(const char* signature, char* path, size_t size) const;
};

extern const BRoster* be_roster;
