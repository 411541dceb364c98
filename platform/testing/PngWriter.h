// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG file with libpng.
#pragma once

#include <vector>

#include <SupportDefs.h>

namespace platform {

class PngWriter {
public:
	static status_t Write(const char* path, const uint32* pixels, int32 width, int32 height);
};

}  // namespace platform
