// The GIO and GLib calls the emblems make, loaded from libgio at the first
// batch that needs them instead of at every start. GIO and GObject with the
// libraries they pull in (libmount, libblkid, libselinux, libffi) cost a
// program a few milliseconds and about 1.5 MB before its first window, and
// most runs (a pop-up dismissed, a machine without a desktop session) never
// use them. GLib's calls come through the same handle (libgio depends on
// libglib, and dlsym searches a library's dependencies), so no program
// links GLib either.
//
// Threads: gio_calls may be called from any thread; the table is filled
// once and never changes afterwards.
#pragma once

#include <gio/gio.h>

#include <string>

struct GioCalls {
	GFile* (*file_new_for_path)(const char* path);
	GFileAttributeInfoList* (*file_query_writable_namespaces)(GFile* file,
		GCancellable* cancellable, GError** error);
	const GFileAttributeInfo* (*file_attribute_info_list_lookup)(GFileAttributeInfoList* list,
		const char* name);
	void (*file_attribute_info_list_unref)(GFileAttributeInfoList* list);
	void (*file_query_info_async)(GFile* file, const char* attributes,
		GFileQueryInfoFlags flags, int priority, GCancellable* cancellable,
		GAsyncReadyCallback callback, gpointer data);
	GFileInfo* (*file_query_info_finish)(GFile* file, GAsyncResult* result, GError** error);
	void (*file_set_attributes_async)(GFile* file, GFileInfo* info, GFileQueryInfoFlags flags,
		int priority, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data);
	gboolean (*file_set_attributes_finish)(GFile* file, GAsyncResult* result, GFileInfo** info,
		GError** error);
	GFileInfo* (*file_info_new)();
	GFileAttributeType (*file_info_get_attribute_type)(GFileInfo* info, const char* attribute);
	char** (*file_info_get_attribute_stringv)(GFileInfo* info, const char* attribute);
	const char* (*file_info_get_attribute_string)(GFileInfo* info, const char* attribute);
	void (*file_info_set_attribute)(GFileInfo* info, const char* attribute,
		GFileAttributeType type, gpointer value);
	void (*file_info_set_attribute_stringv)(GFileInfo* info, const char* attribute,
		char** values);
	GCancellable* (*cancellable_new)();
	void (*cancellable_cancel)(GCancellable* cancellable);
	GQuark (*io_error_quark)();
	void (*object_unref)(gpointer object);

	// GLib's: the batch's private main context, and its errors.
	GMainContext* (*main_context_new)();
	gboolean (*main_context_iteration)(GMainContext* context, gboolean mayBlock);
	void (*main_context_push_thread_default)(GMainContext* context);
	void (*main_context_pop_thread_default)(GMainContext* context);
	void (*main_context_unref)(GMainContext* context);
	void (*error_free)(GError* error);
	gboolean (*error_matches)(const GError* error, GQuark domain, int code);
};

// The calls, or null when libgio cannot be loaded; then `why` says why.
// libgio is loaded once, at the first call.
const GioCalls* gio_calls(std::string* why);

// Loads `library` and looks every call up into `calls`: false, with `why`
// naming what is missing, when it cannot be loaded or lacks a call. What
// gio_calls does once with libgio; the tests point it at other names.
bool load_gio_calls(const char* library, GioCalls* calls, std::string* why);
