// Loading libpng on first use and looking up the calls the emblem art makes.
#include "PngCalls.h"

#include <dlfcn.h>

#include <mutex>

namespace {

std::once_flag gLoadOnce;
PngCalls gCalls;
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
	// The library of the version compiled against: png.h's structures
	// (png_image) are that version's.
	static_assert(PNG_LIBPNG_VER_SONUM == 16, "the library's name below is libpng 1.6's");
	gLoaded = load_png_calls("libpng16.so.16", &gCalls, &gWhy);
}

}  // namespace

bool
load_png_calls(const char* name, PngCalls* calls, std::string* why)
{
	void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		const char* error = dlerror();
		*why = std::string("libpng cannot be loaded (") + (error != nullptr ? error : name) + ")";
		return false;
	}
	why->clear();
	bool all = find(library, name, "png_image_write_to_file", &calls->image_write_to_file, why);
	all = find(library, name, "png_image_free", &calls->image_free, why) && all;
	// Even a library that lacks a call stays loaded: unloading one that
	// has run its initialisers (GLib's type system, its threads) is not
	// safe, and ThreadSanitizer ends a process that unloads a library its
	// suppressions name.
	if (!all)
		return false;
	// The library stays loaded for the rest of the process.
	return true;
}

const PngCalls*
png_calls(std::string* why)
{
	std::call_once(gLoadOnce, load);
	if (!gLoaded && why != nullptr)
		*why = gWhy;
	return gLoaded ? &gCalls : nullptr;
}
