// Loading libpng on first use and looking up the calls the emblem art makes.
#include "PngCalls.h"

#include <dlfcn.h>

#include <LibraryCalls.h>

namespace {

platform::CallsOnce<PngCalls> gCalls;

bool
load(PngCalls* calls, std::string* why)
{
	// The library of the version compiled against: png.h's structures
	// (png_image) are that version's.
	static_assert(PNG_LIBPNG_VER_SONUM == 16, "the library's name below is libpng 1.6's");
	return load_png_calls("libpng16.so.16", calls, why);
}

}  // namespace

bool
load_png_calls(const char* name, PngCalls* calls, std::string* why)
{
	platform::LibraryCalls library(name, "libpng", RTLD_NOW | RTLD_LOCAL);
	library.Find("png_image_write_to_file", &calls->image_write_to_file);
	library.Find("png_image_free", &calls->image_free);
	return library.Done(why);
}

const PngCalls*
png_calls(std::string* why)
{
	return gCalls.Get(load, why);
}
