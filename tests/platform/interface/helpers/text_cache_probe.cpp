// Draws each text of its arguments with the plain font (12) and the bold
// one at 24 on a canvas of its own, then saves the start-up text cache as a
// window does once its first frame is up, and prints per text "<text>
// <width> <pixel hash>", then "module <0|1>": whether this process mapped
// the font module.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <Font.h>

#include "Canvas.h"
#include "FontEngine.h"

namespace {

uint64 hash_pixels(const platform::Canvas& canvas)
{
	uint64 hash = 1469598103934665603ull;
	const uint32* pixels = canvas.Pixels();
	for (int32 i = 0; i < canvas.Width() * canvas.Height(); i++) {
		hash ^= pixels[i];
		hash *= 1099511628211ull;
	}
	return hash;
}

bool module_mapped()
{
	std::ifstream maps("/proc/self/maps");
	for (std::string line; std::getline(maps, line);)
		if (line.find("huemark-fonts.so") != std::string::npos)
			return true;
	return false;
}

}  // namespace

int main(int argc, char** argv)
{
	BFont big(*be_bold_font);
	big.SetSize(24);
	for (int i = 1; i < argc; i++) {
		platform::Canvas canvas(400, 40);
		platform::Paint ink{make_color(0, 0, 0), make_color(255, 255, 255), B_OP_COPY, B_SOLID_HIGH, 0, 0};
		platform::Paint paper{make_color(255, 255, 255), make_color(255, 255, 255), B_OP_COPY,
			B_SOLID_HIGH, 0, 0};
		canvas.FillRect(canvas.Rect(), canvas.Rect(), paper);
		int32 length = (int32)strlen(argv[i]);
		float width = canvas.DrawString(argv[i], length, 2, 14, *be_plain_font, canvas.Rect(), ink);
		width += canvas.DrawString(argv[i], length, 2, 36, big, canvas.Rect(), ink);
		font_height height;
		big.GetHeight(&height);
		printf("%s %.3f %.3f %llx\n", argv[i], width, height.ascent,
			(unsigned long long)hash_pixels(canvas));
	}
	platform::FontEngine::Instance().SaveIfChanged();
	printf("module %d\n", module_mapped() ? 1 : 0);
	return 0;
}
