// Loading libgio on first use and looking up the GIO and GLib calls the
// emblems make.
#include "GioCalls.h"

#include <dlfcn.h>

#include <LibraryCalls.h>

namespace {

platform::CallsOnce<GioCalls> gCalls;

bool
load(GioCalls* calls, std::string* why)
{
	return load_gio_calls("libgio-2.0.so.0", calls, why);
}

}  // namespace

bool
load_gio_calls(const char* name, GioCalls* calls, std::string* why)
{
	// Global, as linking it would have made it: the modules GIO loads
	// itself (GVfs's client) see the same GIO, GObject and GLib.
	platform::LibraryCalls library(name, "GIO", RTLD_NOW | RTLD_GLOBAL);
	auto look = [&](const char* call, auto* slot) { library.Find(call, slot); };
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
	return library.Done(why);
}

const GioCalls*
gio_calls(std::string* why)
{
	return gCalls.Get(load, why);
}
