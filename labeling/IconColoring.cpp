// The label tint and the flat fill, both through the platform's colour map
// (the lookup BScreen::IndexForColor answers with).
#include "IconColoring.h"

#include <ColorMap.h>

void
tint_icon_data(unsigned char* data, int length, rgb_color color)
{
	if (data == nullptr || length <= 0)
		return;
	const platform::ColorMap& map = platform::ColorMap::Instance();
	// The blend of a pixel depends only on its index and the colour, so each
	// distinct index is looked up once per call; the pixels come out as if
	// every one had been looked up on its own.
	int16 blended[256];
	for (int16& b : blended)
		b = -1;
	for (int i = 0; i < length; i++) {
		uint8 p = data[i];
		if (p == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		if (blended[p] < 0) {
			rgb_color c = map.ColorForIndex(p);
			// (R × 0.5) + (r × 0.5) truncated equals the floor of the mean.
			blended[p] = map.IndexForColor((uint8)((c.red + color.red) / 2),
				(uint8)((c.green + color.green) / 2), (uint8)((c.blue + color.blue) / 2));
		}
		data[i] = (unsigned char)blended[p];
	}
}

void
color_icon(unsigned char* data, int length, rgb_color color)
{
	if (data == nullptr || length <= 0)
		return;
	uint8 index = platform::ColorMap::Instance().IndexForColor(color.red, color.green, color.blue);
	for (int i = 0; i < length; i++) {
		if (data[i] != B_TRANSPARENT_MAGIC_CMAP8)
			data[i] = index;
	}
}
