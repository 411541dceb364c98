// Setting emblems through GIO: per file, an asynchronous read of the
// current list and, when ours must change, an asynchronous write of the new
// one. GIO runs each on a worker thread (the metadata write is a D-Bus call
// to the metadata daemon), so many files are under way at once and the
// labelling thread only starts them. GIO and GLib are loaded at the first
// batch that has a session bus to talk to (GioCalls.h).
#include "Emblems.h"

#include "GioCalls.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

constexpr const char* kEmblemsAttr = "metadata::emblems";
constexpr const char* kEmblemPrefix = "emblem-huemark-";

// Loaded by the constructor of the first batch that has a session to talk
// to; every call below runs after that constructor found it.
const GioCalls*
gio()
{
	return gio_calls(nullptr);
}

// Whether a session bus can be found without starting one: GDBus would
// otherwise launch a bus of its own (dbus-launch) on an X display.
bool
session_bus_known()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0')
		return true;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || runtime[0] != '/')
		return false;
	struct stat st;
	std::string socket = std::string(runtime) + "/bus";
	return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Whether GIO's VFS keeps metadata for local files; the plain local VFS,
// which GIO falls back to without GVfs or without a bus, does not.
bool
local_metadata_writable()
{
	GFile* root = gio()->file_new_for_path("/");
	GFileAttributeInfoList* spaces = gio()->file_query_writable_namespaces(root, nullptr, nullptr);
	gio()->object_unref(root);
	if (spaces == nullptr)
		return false;
	bool found = gio()->file_attribute_info_list_lookup(spaces, "metadata") != nullptr;
	gio()->file_attribute_info_list_unref(spaces);
	return found;
}

}  // namespace

bool
is_label_emblem(const std::string& emblem)
{
	return emblem.compare(0, strlen(kEmblemPrefix), kEmblemPrefix) == 0;
}

std::vector<std::string>
emblems_for_slot(const std::vector<std::string>& current, int slot)
{
	std::vector<std::string> result;
	for (const std::string& emblem : current) {
		if (!is_label_emblem(emblem))
			result.push_back(emblem);
	}
	if (slot >= 1 && slot <= 7)
		result.push_back(kEmblemPrefix + std::to_string(slot));
	return result;
}

// Every field is touched by the owning thread only: the callbacks run on
// it, from the context pushed as its thread default.
struct EmblemBatch::State {
	GMainContext* context = nullptr;
	GCancellable* cancellable = nullptr;
	bool available = false;
	std::string reason;
	bool withoutSession = false;
	int pending = 0;
};

namespace {

struct Job {
	EmblemBatch::State* state;
	GFile* file;
	int slot;
	EmblemBatch::Done done;
};

void
finish_job(Job* job, bool changed)
{
	job->state->pending--;
	gio()->object_unref(job->file);
	EmblemBatch::Done done = std::move(job->done);
	delete job;
	if (done)
		done(changed);
}

// The first refusal stops the batch: the daemon is missing or broken,
// and every other file would fail the same way.
void
refuse(EmblemBatch::State& state, GError* error)
{
	if (!state.available)
		return;
	state.available = false;
	state.reason = error != nullptr ? error->message : "the metadata service refused";
	gio()->cancellable_cancel(state.cancellable);
}

void
on_set(GObject* source, GAsyncResult* result, gpointer data)
{
	Job* job = static_cast<Job*>(data);
	EmblemBatch::State& state = *job->state;
	GError* error = nullptr;
	bool changed = gio()->file_set_attributes_finish(reinterpret_cast<GFile*>(source), result, nullptr, &error);
	if (!changed) {
		if (!gio()->error_matches(error, gio()->io_error_quark(), G_IO_ERROR_CANCELLED))
			refuse(state, error);
		gio()->error_free(error);
	}
	finish_job(job, changed);
}

std::vector<std::string>
current_emblems(GFileInfo* info)
{
	std::vector<std::string> list;
	switch (gio()->file_info_get_attribute_type(info, kEmblemsAttr)) {
		case G_FILE_ATTRIBUTE_TYPE_STRINGV: {
			char** values = gio()->file_info_get_attribute_stringv(info, kEmblemsAttr);
			for (char** v = values; v != nullptr && *v != nullptr; v++)
				list.push_back(*v);
			break;
		}
		case G_FILE_ATTRIBUTE_TYPE_STRING:
			// A single emblem set by hand ("gio set FILE metadata::emblems x").
			list.push_back(gio()->file_info_get_attribute_string(info, kEmblemsAttr));
			break;
		default:
			break;
	}
	return list;
}

void
on_queried(GObject* source, GAsyncResult* result, gpointer data)
{
	Job* job = static_cast<Job*>(data);
	EmblemBatch::State& state = *job->state;
	GError* error = nullptr;
	GFileInfo* info = gio()->file_query_info_finish(reinterpret_cast<GFile*>(source), result, &error);
	if (info == nullptr) {
		// A file gone since it was labelled keeps nothing to show.
		gio()->error_free(error);
		finish_job(job, false);
		return;
	}
	std::vector<std::string> current = current_emblems(info);
	gio()->object_unref(info);
	std::vector<std::string> wanted = emblems_for_slot(current, job->slot);
	if (wanted == current || !state.available) {
		finish_job(job, false);
		return;
	}
	GFileInfo* change = gio()->file_info_new();
	if (wanted.empty()) {
		// The invalid type unsets the key.
		gio()->file_info_set_attribute(change, kEmblemsAttr, G_FILE_ATTRIBUTE_TYPE_INVALID, nullptr);
	} else {
		std::vector<char*> values;
		for (std::string& emblem : wanted)
			values.push_back(emblem.data());
		values.push_back(nullptr);
		gio()->file_info_set_attribute_stringv(change, kEmblemsAttr, values.data());
	}
	gio()->file_set_attributes_async(job->file, change, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT,
		state.cancellable, on_set, job);
	gio()->object_unref(change);
}

}  // namespace

EmblemBatch::EmblemBatch()
	: fState(std::make_unique<State>())
{
	if (!session_bus_known()) {
		fState->reason = "no D-Bus session bus";
		fState->withoutSession = true;
		return;
	}
	std::string why;
	if (gio_calls(&why) == nullptr) {
		fState->reason = why;
		return;
	}
	if (!local_metadata_writable()) {
		fState->reason = "no GVfs metadata service for local files";
		return;
	}
	fState->available = true;
	fState->context = gio()->main_context_new();
	fState->cancellable = gio()->cancellable_new();
	gio()->main_context_push_thread_default(fState->context);
}

EmblemBatch::~EmblemBatch()
{
	if (fState->context == nullptr)
		return;
	Wait();
	gio()->main_context_pop_thread_default(fState->context);
	gio()->object_unref(fState->cancellable);
	gio()->main_context_unref(fState->context);
}

bool
EmblemBatch::Available() const
{
	return fState->available;
}

const std::string&
EmblemBatch::Reason() const
{
	return fState->reason;
}

bool EmblemBatch::WithoutSession() const
{
	return fState->withoutSession;
}

bool
EmblemBatch::Add(const std::string& path, int slot, Done done)
{
	if (!fState->available)
		return false;
	while (fState->pending >= kMaxPending)
		gio()->main_context_iteration(fState->context, TRUE);
	// A refusal seen while waiting cancelled the batch.
	if (!fState->available)
		return false;
	Job* job = new Job{fState.get(), gio()->file_new_for_path(path.c_str()), slot, std::move(done)};
	fState->pending++;
	gio()->file_query_info_async(job->file, kEmblemsAttr, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT,
		fState->cancellable, on_queried, job);
	// Hand the reads that are done on to their writes without waiting.
	while (gio()->main_context_iteration(fState->context, FALSE)) {
	}
	return true;
}

void
EmblemBatch::Wait()
{
	while (fState->pending > 0)
		gio()->main_context_iteration(fState->context, TRUE);
}
