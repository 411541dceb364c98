// What the compositor shows, read back with grim as a PPM image: the
// pixels a person would see, our surfaces composited over the desktop.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "HeadlessSway.h"
#include "TestEnvironment.h"

namespace test {

struct ScreenShot {
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgb;	// row after row, three bytes a pixel

	bool Valid() const { return width > 0 && height > 0; }
	uint32_t At(int x, int y) const
	{
		if (x < 0 || y < 0 || x >= width || y >= height)
			return 0xffffffff;
		const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
		return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
	}
	// The first pixel of `color` in the rectangle, row by row.
	bool Find(uint32_t color, int left, int top, int right, int bottom, int* x, int* y) const
	{
		for (int yy = std::max(top, 0); yy <= std::min(bottom, height - 1); yy++)
			for (int xx = std::max(left, 0); xx <= std::min(right, width - 1); xx++)
				if (At(xx, yy) == color) {
					*x = xx;
					*y = yy;
					return true;
				}
		return false;
	}
};

// A binary PPM image (P6, 8 bits a channel); invalid when `data` is not one.
inline ScreenShot read_ppm(const std::string& data)
{
	ScreenShot shot;
	int maxValue = 0, consumed = 0;
	if (sscanf(data.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxValue, &consumed) != 3
		|| maxValue != 255) {
		shot.width = shot.height = 0;
		return shot;
	}
	size_t start = (size_t)consumed + 1;	// one white space after the header
	size_t size = (size_t)shot.width * shot.height * 3;
	if (data.size() < start + size) {
		shot.width = shot.height = 0;
		return shot;
	}
	shot.rgb.assign(data.begin() + start, data.begin() + start + size);
	return shot;
}

// The whole output now; invalid when grim fails.
inline ScreenShot take_screenshot(const HeadlessSway& sway, const std::string& savePng = "")
{
	ScreenShot shot;
	TempDir dir;
	std::string path = dir.file("screen.ppm");
	int code = -1;
	command_output(sway.WaylandDisplay() + " grim -t ppm '" + path + "' 2>&1", &code);
	if (code != 0)
		return shot;
	if (!savePng.empty())
		command_output(sway.WaylandDisplay() + " grim -t png '" + savePng + "' 2>&1");
	return read_ppm(read_file(path));
}

}  // namespace test
