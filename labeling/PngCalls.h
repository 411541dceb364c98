// The libpng calls the emblem art makes, loaded at the first emblem icon a
// run writes instead of linked: a start of the pop-up never draws one, and
// only a labelling run that finds no emblems in any icon theme does.
//
// Threads: png_calls may be called from any thread; the table is filled
// once and never changes afterwards.
#pragma once

#include <png.h>

#include <string>

struct PngCalls {
	int (*image_write_to_file)(png_imagep image, const char* file, int convertTo8Bit,
		const void* buffer, png_int_32 rowStride, const void* colormap);
	void (*image_free)(png_imagep image);
};

// The calls, or null when libpng cannot be loaded; then `why` says why.
// libpng is loaded once, at the first call.
const PngCalls* png_calls(std::string* why);

// Loads `library` and looks every call up into `calls`: false, with `why`
// naming what is missing, when it cannot be loaded or lacks a call. What
// png_calls does once with libpng; the tests point it at other names.
bool load_png_calls(const char* library, PngCalls* calls, std::string* why);
