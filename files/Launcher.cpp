// The launcher threads: xdg-open as a child process, and ShowItems over
// D-Bus with GIO.
#include "Launcher.h"

#include <gio/gio.h>
#include <spawn.h>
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
constexpr int kShowItemsTimeoutMs = 5000;

void post_result(BMessenger reply, const std::string& path, const char* how, status_t status)
{
	BMessage message(kMsgLaunched);
	message.AddString("path", path.c_str());
	message.AddString("how", how);
	message.AddInt32("status", status);
	reply.SendMessage(&message);
}

// A session bus is there to ask: named in the environment, or the user's
// bus socket. (Without either GIO would try to launch a bus of its own.)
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

status_t run_xdg_open(const std::string& target)
{
	const char* argv[] = {"xdg-open", target.c_str(), NULL};
	pid_t pid;
	int failed = posix_spawnp(&pid, "xdg-open", NULL, NULL, (char**)argv, environ);
	if (failed != 0)
		return status_from_errno(failed);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
		if (errno != EINTR)
			return status_from_errno(errno);
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? B_OK : B_ERROR;
}

status_t call_show_items(const std::string& path)
{
	if (!have_session_bus())
		return B_NO_INIT;
	GError* error = NULL;
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
	if (bus == NULL) {
		g_clear_error(&error);
		return B_NO_INIT;
	}
	gchar* uri = g_filename_to_uri(path.c_str(), NULL, NULL);
	if (uri == NULL) {
		g_object_unref(bus);
		return B_BAD_VALUE;
	}
	GVariantBuilder uris;
	g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
	g_variant_builder_add(&uris, "s", uri);
	g_free(uri);
	GVariant* result = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1",
		"/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
		g_variant_new("(ass)", &uris, ""), NULL, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs,
		NULL, &error);
	g_object_unref(bus);
	if (result == NULL) {
		g_clear_error(&error);
		return B_ERROR;
	}
	g_variant_unref(result);
	return B_OK;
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
