// The launcher threads: xdg-open as a child process, and ShowItems over
// D-Bus through GLib's `gdbus call`. The call is a child process rather
// than GDBus in this process so that the program never runs GLib's own
// threads beside its own (which ThreadSanitizer cannot see into).
#include "Launcher.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>

#include <Errors.h>
#include <Message.h>

#include "FilesMessages.h"

extern char** environ;

namespace {

// How long a file manager may take to answer.
constexpr int kShowItemsTimeoutSeconds = 5;

void post_result(BMessenger reply, const std::string& path, const char* how, status_t status)
{
	BMessage message(kMsgLaunched);
	message.AddString("path", path.c_str());
	message.AddString("how", how);
	message.AddInt32("status", status);
	reply.SendMessage(&message);
}

// A session bus is there to ask: named in the environment, or the user's
// bus socket. (Without either gdbus would try to launch a bus of its own.)
bool have_session_bus()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != NULL && *address != '\0')
		return true;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == NULL || *runtime == '\0')
		return false;
	struct stat st;
	std::string socket = std::string(runtime) + "/bus";
	return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

static status_t wait_for_child(pid_t pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
		if (errno != EINTR)
			return status_from_errno(errno);
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? B_OK : B_ERROR;
}

status_t run_xdg_open(const std::string& target)
{
	const char* argv[] = {"xdg-open", target.c_str(), NULL};
	pid_t pid;
	int failed = posix_spawnp(&pid, "xdg-open", NULL, NULL, (char**)argv, environ);
	if (failed != 0)
		return status_from_errno(failed);
	return wait_for_child(pid);
}

std::string file_uri(const std::string& path)
{
	// Everything but the unreserved characters and the slashes is
	// percent-encoded, so the URI holds no quote, space or backslash.
	static const char kHex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (unsigned char c : path) {
		if (isalnum(c) || strchr("-._~/", c) != NULL) {
			uri += (char)c;
		} else {
			uri += '%';
			uri += kHex[c >> 4];
			uri += kHex[c & 15];
		}
	}
	return uri;
}

status_t call_show_items(const std::string& path)
{
	if (!have_session_bus())
		return B_NO_INIT;
	// The array of URIs in GVariant text form; the URI needs no escaping.
	std::string uris = "['" + file_uri(path) + "']";
	std::string timeout = std::to_string(kShowItemsTimeoutSeconds);
	const char* argv[] = {"gdbus", "call", "--session", "--timeout", timeout.c_str(), "--dest",
		"org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
		"--method", "org.freedesktop.FileManager1.ShowItems", uris.c_str(), "", NULL};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The reply ("()") and its errors are of no interest to the user.
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid;
	int failed = posix_spawnp(&pid, "gdbus", &actions, NULL, (char**)argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	if (failed != 0)
		return status_from_errno(failed);
	return wait_for_child(pid);
}

void open_with_default_application(const std::string& path, BMessenger reply)
{
	std::thread([path, reply] {
		post_result(reply, path, "application", run_xdg_open(path));
	}).detach();
}

void show_in_folder(const std::string& path, const std::string& folder, BMessenger reply)
{
	std::thread([path, folder, reply] {
		if (call_show_items(path) == B_OK) {
			post_result(reply, path, "file manager", B_OK);
			return;
		}
		post_result(reply, path, "folder", run_xdg_open(folder));
	}).detach();
}
