// Colour, colour space, pattern and drawing-mode definitions shared by the
// bitmaps, the renderer and the programs.
#pragma once

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const { return !(*this == other); }

	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r; green = g; blue = b; alpha = a;
		return *this;
	}
};

inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return rgb_color{r, g, b, a};
}

// Pixel layouts. 32-bit spaces store each pixel as the bytes blue, green,
// red, alpha (the little-endian reading of 0xAARRGGBB); 8-bit spaces pad
// each row to a multiple of 4 bytes.
enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0,
	B_RGB32,	// alpha byte present but ignored
	B_RGBA32,	// alpha byte meaningful
	B_RGB24,	// blue, green, red
	B_CMAP8,	// index into the system colour map
	B_GRAY8,	// luminance
	B_GRAY1,	// one bit per pixel, high bit first
};

// An 8×8 monochrome pattern: a set bit draws the high colour, a clear one
// the low colour. Row i is data[i], the leftmost pixel its high bit.
struct pattern {
	uint8 data[8];

	bool operator==(const pattern& other) const;
	bool operator!=(const pattern& other) const { return !(*this == other); }
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

enum drawing_mode : uint32 {
	B_OP_COPY,
	B_OP_OVER,		// like copy, but transparent source pixels are skipped
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

// Index 255 of B_CMAP8 data is a transparent pixel. Its 32-bit counterpart
// is B_TRANSPARENT_COLOR: a 32-bit pixel of that red, green and blue reads
// as transparent when converted to B_CMAP8.
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 255;
inline constexpr uint8 B_TRANSPARENT_8_BIT = 255;
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;

// The platform's 256-colour map. index_map answers the nearest index for a
// colour reduced to 5 bits a channel (index = r5 << 10 | g5 << 5 | b5, each
// 5-bit value standing for its expansion (v << 3) | (v >> 2)); it is a
// shortcut for the renderer. The exact nearest entry for a full 24-bit
// colour is platform::ColorMap::IndexForColor (ColorMap.h).
struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
};

// The system colour map; built on first use, never freed.
const color_map* system_colors();
