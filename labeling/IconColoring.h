// Changing the pixels of B_CMAP8 icon data in place: the label tint and the
// flat fill of the picker's colour squares.
#pragma once

#include <GraphicsDefs.h>

// Blends every visible byte (not B_TRANSPARENT_MAGIC_CMAP8) halfway toward
// `color` — (map colour + colour) / 2 per channel, rounded down — and stores
// the nearest map index of the blend. Alpha is ignored; a length of 0 or
// less does nothing.
void tint_icon_data(unsigned char* data, int length, rgb_color color);

// Replaces every visible byte with the nearest map index of `color`.
void color_icon(unsigned char* data, int length, rgb_color color);
