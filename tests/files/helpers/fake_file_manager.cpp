// Test helper: `files_fake_file_manager <record-file>` owns the name
// org.freedesktop.FileManager1 on the session bus and answers ShowItems,
// writing each call's URIs (one a line) and startup id to the record file.
// It prints "ready" on standard output once the name is its own and runs
// until killed.
#include <gio/gio.h>
#include <stdio.h>

namespace {

const char* kInterface =
	"<node><interface name='org.freedesktop.FileManager1'>"
	"<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
	"<arg type='s' name='startup_id' direction='in'/></method>"
	"</interface></node>";

const char* gRecord = nullptr;

void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
	GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
	if (g_strcmp0(method, "ShowItems") != 0) {
		g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
			G_DBUS_ERROR_UNKNOWN_METHOD, "only ShowItems");
		return;
	}
	GVariantIter* uris = nullptr;
	const gchar* startup = nullptr;
	g_variant_get(parameters, "(as&s)", &uris, &startup);
	FILE* out = fopen(gRecord, "a");
	const gchar* uri;
	while (g_variant_iter_loop(uris, "&s", &uri))
		fprintf(out, "uri %s\n", uri);
	fprintf(out, "startup '%s'\n", startup);
	fclose(out);
	g_variant_iter_free(uris);
	g_dbus_method_invocation_return_value(invocation, NULL);
}

const GDBusInterfaceVTable kVTable = {method_call, nullptr, nullptr, {nullptr}};

void bus_acquired(GDBusConnection* connection, const gchar*, gpointer)
{
	GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, NULL);
	g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
		info->interfaces[0], &kVTable, NULL, NULL, NULL);
	g_dbus_node_info_unref(info);
}

void name_acquired(GDBusConnection*, const gchar*, gpointer)
{
	printf("ready\n");
	fflush(stdout);
}

void name_lost(GDBusConnection*, const gchar*, gpointer)
{
	exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	gRecord = argv[1];
	g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
		bus_acquired, name_acquired, name_lost, NULL, NULL);
	g_main_loop_run(g_main_loop_new(NULL, FALSE));
	return 0;
}
