// The floor for the label emblems: GIO's own asynchronous metadata writes,
// one emblem list per file, all started at once and waited for, with no
// reading, no engine and no attributes. Files in a fresh folder under HOME
// (GVfs's "home" tree, as users' files are). Run it under dbus-run-session.
// Usage: floor_emblems COUNT
#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int gPending = 0;
bool gFailed = false;

void
on_set(GObject* source, GAsyncResult* result, gpointer)
{
	GError* error = nullptr;
	if (!g_file_set_attributes_finish(G_FILE(source), result, nullptr, &error)) {
		if (!gFailed)
			fprintf(stderr, "floor_emblems: %s\n", error->message);
		gFailed = true;
		g_error_free(error);
	}
	gPending--;
}

}  // namespace

int
main(int argc, char** argv)
{
	int count = argc > 1 ? atoi(argv[1]) : 1000;
	const char* home = getenv("HOME");
	if (home == nullptr || count <= 0)
		return 2;
	char dir[4096];
	snprintf(dir, sizeof(dir), "%s/huemark-floor-emblems-XXXXXX", home);
	if (mkdtemp(dir) == nullptr)
		return 1;
	for (int i = 0; i < count; i++) {
		std::string path = std::string(dir) + "/f" + std::to_string(i);
		FILE* file = fopen(path.c_str(), "w");
		if (file == nullptr)
			return 1;
		fclose(file);
	}
	auto start = std::chrono::steady_clock::now();
	const char* emblems[] = {"emblem-huemark-2", nullptr};
	for (int i = 0; i < count; i++) {
		std::string path = std::string(dir) + "/f" + std::to_string(i);
		GFile* file = g_file_new_for_path(path.c_str());
		GFileInfo* info = g_file_info_new();
		g_file_info_set_attribute_stringv(info, "metadata::emblems", (char**)emblems);
		gPending++;
		g_file_set_attributes_async(file, info, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT,
			nullptr, on_set, nullptr);
		g_object_unref(info);
		g_object_unref(file);
	}
	while (gPending > 0)
		g_main_context_iteration(nullptr, TRUE);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	printf("GIO asynchronous emblem writes, %d files: %.1f us/file\n", count,
		seconds * 1e6 / count);
	std::string command = std::string("rm -rf '") + dir + "'";
	int removed = system(command.c_str());
	return gFailed || removed != 0 ? 1 : 0;
}
