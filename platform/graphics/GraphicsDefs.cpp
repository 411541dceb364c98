// The shared patterns and the system colour map structure, filled from the
// platform's ColorMap.
#include <GraphicsDefs.h>

#include <ColorMap.h>

#include <cstring>

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_SOLID_LOW = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

bool
pattern::operator==(const pattern& other) const
{
	return memcmp(data, other.data, sizeof(data)) == 0;
}

namespace {

color_map*
build_system_colors()
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	color_map* colors = new color_map;
	colors->id = 0;
	for (int i = 0; i < 256; i++)
		colors->color_list[i] = map.ColorForIndex((uint8)i);
	for (int i = 0; i < 256; i++) {
		if (i == B_TRANSPARENT_MAGIC_CMAP8) {
			colors->inversion_map[i] = B_TRANSPARENT_MAGIC_CMAP8;
			continue;
		}
		rgb_color c = colors->color_list[i];
		colors->inversion_map[i] = map.IndexForColor(255 - c.red, 255 - c.green, 255 - c.blue);
	}
	for (int i = 0; i < 32768; i++) {
		uint8 r = (uint8)(((i >> 10) & 31) << 3 | ((i >> 10) & 31) >> 2);
		uint8 g = (uint8)(((i >> 5) & 31) << 3 | ((i >> 5) & 31) >> 2);
		uint8 b = (uint8)((i & 31) << 3 | (i & 31) >> 2);
		colors->index_map[i] = map.IndexForColor(r, g, b);
	}
	return colors;
}

}  // namespace

const color_map*
system_colors()
{
	// Built once, thread-safely, and kept for the life of the process.
	static const color_map* colors = build_system_colors();
	return colors;
}
