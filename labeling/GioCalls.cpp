// Loading libgio on first use and looking up the GIO and GLib calls the
// emblems make.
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
find(void* library, const char* libraryName, const char* name, Call* call, std::string* why)
{
	*call = reinterpret_cast<Call>(dlsym(library, name));
	if (*call == nullptr && why->empty())
		*why = std::string(libraryName) + " has no " + name;
	return *call != nullptr;
}

void
load()
{
	gLoaded = load_gio_calls("libgio-2.0.so.0", &gCalls, &gWhy);
}

}  // namespace

bool
load_gio_calls(const char* name, GioCalls* calls, std::string* why)
{
	// Global, as linking it would have made it: the modules GIO loads
	// itself (GVfs's client) see the same GIO, GObject and GLib.
	void* library = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
	if (library == nullptr) {
		const char* error = dlerror();
		*why = std::string("GIO cannot be loaded (") + (error != nullptr ? error : name) + ")";
		return false;
	}
	why->clear();
	bool all = true;
	auto look = [&](const char* call, auto* slot) {
		all = find(library, name, call, slot, why) && all;
	};
	look("g_file_new_for_path", &calls->file_new_for_path);
	look("g_file_query_writable_namespaces", &calls->file_query_writable_namespaces);
	look("g_file_attribute_info_list_lookup", &calls->file_attribute_info_list_lookup);
	look("g_file_attribute_info_list_unref", &calls->file_attribute_info_list_unref);
	look("g_file_query_info_async", &calls->file_query_info_async);
	look("g_file_query_info_finish", &calls->file_query_info_finish);
	look("g_file_set_attributes_async", &calls->file_set_attributes_async);
	look("g_file_set_attributes_finish", &calls->file_set_attributes_finish);
	look("g_file_info_new", &calls->file_info_new);
	look("g_file_info_get_attribute_type", &calls->file_info_get_attribute_type);
	look("g_file_info_get_attribute_stringv", &calls->file_info_get_attribute_stringv);
	look("g_file_info_get_attribute_string", &calls->file_info_get_attribute_string);
	look("g_file_info_set_attribute", &calls->file_info_set_attribute);
	look("g_file_info_set_attribute_stringv", &calls->file_info_set_attribute_stringv);
	look("g_cancellable_new", &calls->cancellable_new);
	look("g_cancellable_cancel", &calls->cancellable_cancel);
	look("g_io_error_quark", &calls->io_error_quark);
	look("g_object_unref", &calls->object_unref);
	// GLib's, found through libgio's own dependency on it.
	look("g_main_context_new", &calls->main_context_new);
	look("g_main_context_iteration", &calls->main_context_iteration);
	look("g_main_context_push_thread_default", &calls->main_context_push_thread_default);
	look("g_main_context_pop_thread_default", &calls->main_context_pop_thread_default);
	look("g_main_context_unref", &calls->main_context_unref);
	look("g_error_free", &calls->error_free);
	look("g_error_matches", &calls->error_matches);
	// Even a library that lacks a call stays loaded: unloading one that
	// has run its initialisers (GLib's type system, its threads) is not
	// safe, and ThreadSanitizer ends a process that unloads a library its
	// suppressions name.
	if (!all)
		return false;
	// The library stays loaded for the rest of the process.
	return true;
}

const GioCalls*
gio_calls(std::string* why)
{
	std::call_once(gLoadOnce, load);
	if (!gLoaded && why != nullptr)
		*why = gWhy;
	return gLoaded ? &gCalls : nullptr;
}
