// Loading libXrandr when the X11 display's event thread starts.
#include "RandrCalls.h"

#include <dlfcn.h>

#include <type_traits>

#include <LibraryCalls.h>

namespace platform {

// The table's signatures are libXrandr's own.
static_assert(std::is_same_v<decltype(RandrCalls::query_extension), decltype(&::XRRQueryExtension)>);
// decltype never evaluates its operand, so naming the functions here leaves the linker no
// reference to libXrandr, which stays unlinked.
static_assert(std::is_same_v<decltype(RandrCalls::query_version), decltype(&::XRRQueryVersion)>);
static_assert(std::is_same_v<decltype(RandrCalls::select_input), decltype(&::XRRSelectInput)>);
static_assert(std::is_same_v<decltype(RandrCalls::update_configuration),
	decltype(&::XRRUpdateConfiguration)>);
static_assert(std::is_same_v<decltype(RandrCalls::get_monitors), decltype(&::XRRGetMonitors)>);
static_assert(std::is_same_v<decltype(RandrCalls::free_monitors), decltype(&::XRRFreeMonitors)>);

namespace {

CallsOnce<RandrCalls> gCalls;

// Gives the loader the two-argument form gCalls.Get is handed, with the file name fixed.
bool load(RandrCalls* calls, std::string* why)
{
	return load_randr_calls("libXrandr.so.2", calls, why);
}

}  // namespace

bool load_randr_calls(const char* library, RandrCalls* calls, std::string* why)
{
	// RTLD_NOW makes an unresolved symbol fail the load here, not at a later call.
	LibraryCalls loaded(library, "RandR", RTLD_NOW | RTLD_LOCAL);
	// The asserts above check the fields' types, not these strings: a name paired with the wrong
	// field would still compile.
	loaded.Find("XRRQueryExtension", &calls->query_extension);
	loaded.Find("XRRQueryVersion", &calls->query_version);
	loaded.Find("XRRSelectInput", &calls->select_input);
	loaded.Find("XRRUpdateConfiguration", &calls->update_configuration);
	loaded.Find("XRRGetMonitors", &calls->get_monitors);
	loaded.Find("XRRFreeMonitors", &calls->free_monitors);
	// No lookup is checked on its own; this one result covers them all.
	return loaded.Done(why);
}

const RandrCalls* randr_calls(std::string* why)
{
	// `why` may be null: the event thread's early call passes none.
	return gCalls.Get(load, why);
}

}  // namespace platform
