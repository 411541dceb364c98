// Loading libgio on first use and looking up the calls the emblems make.
#include "GioCalls.h"

#include <dlfcn.h>

#include <mutex>

namespace {

std::once_flag gLoadOnce;
GioCalls gCalls;
bool gLoaded = false;
std::string gWhy;

template<typename Call>
bool
find(void* library, const char* name, Call* call)
{
	*call = reinterpret_cast<Call>(dlsym(library, name));
	if (*call == nullptr && gWhy.empty())
		gWhy = std::string("libgio has no ") + name;
	return *call != nullptr;
}

void
load()
{
	// Global, as linking it would have made it: the modules GIO loads
	// itself (GVfs's client) see the same GIO and GObject.
	void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
	if (library == nullptr) {
		const char* error = dlerror();
		gWhy = std::string("GIO cannot be loaded (") + (error != nullptr ? error : "?") + ")";
		return;
	}
	// The library stays loaded for the rest of the process.
	bool all = true;
	all = find(library, "g_file_new_for_path", &gCalls.file_new_for_path) && all;
	all = find(library, "g_file_query_writable_namespaces",
		&gCalls.file_query_writable_namespaces) && all;
	all = find(library, "g_file_attribute_info_list_lookup",
		&gCalls.file_attribute_info_list_lookup) && all;
	all = find(library, "g_file_attribute_info_list_unref",
		&gCalls.file_attribute_info_list_unref) && all;
	all = find(library, "g_file_query_info_async", &gCalls.file_query_info_async) && all;
	all = find(library, "g_file_query_info_finish", &gCalls.file_query_info_finish) && all;
	all = find(library, "g_file_set_attributes_async", &gCalls.file_set_attributes_async) && all;
	all = find(library, "g_file_set_attributes_finish", &gCalls.file_set_attributes_finish) && all;
	all = find(library, "g_file_info_new", &gCalls.file_info_new) && all;
	all = find(library, "g_file_info_get_attribute_type",
		&gCalls.file_info_get_attribute_type) && all;
	all = find(library, "g_file_info_get_attribute_stringv",
		&gCalls.file_info_get_attribute_stringv) && all;
	all = find(library, "g_file_info_get_attribute_string",
		&gCalls.file_info_get_attribute_string) && all;
	all = find(library, "g_file_info_set_attribute", &gCalls.file_info_set_attribute) && all;
	all = find(library, "g_file_info_set_attribute_stringv",
		&gCalls.file_info_set_attribute_stringv) && all;
	all = find(library, "g_cancellable_new", &gCalls.cancellable_new) && all;
	all = find(library, "g_cancellable_cancel", &gCalls.cancellable_cancel) && all;
	all = find(library, "g_io_error_quark", &gCalls.io_error_quark) && all;
	all = find(library, "g_object_unref", &gCalls.object_unref) && all;
	gLoaded = all;
}

}  // namespace

const GioCalls*
gio_calls(std::string* why)
{
	std::call_once(gLoadOnce, load);
	if (!gLoaded && why != nullptr)
		*why = gWhy;
	return gLoaded ? &gCalls : nullptr;
}
