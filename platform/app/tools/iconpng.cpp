// Writes a program's own icon, from the resources compiled into this tool,
// as PNG files for the desktop's icon theme. Built once per program by
// cmake/Install.cmake with that program's generated resource table; runs on
// the build host. Usage: iconpng SIZE OUTPUT.png [SIZE OUTPUT.png ...]
//
// 16 and 32 are the mini and large icons pixel for pixel; any other size is
// the large icon resampled with a box filter over premultiplied colour, so
// edges blend instead of doubling every other pixel.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <png.h>

#include <ColorMap.h>
#include <Resources.h>

namespace {

struct Rgba {
	double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..1
};

std::vector<Rgba> icon_pixels(const uint8* indexes, int side)
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	std::vector<Rgba> pixels((size_t)side * side);
	for (int i = 0; i < side * side; i++) {
		if (indexes[i] == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		rgb_color c = map.ColorForIndex(indexes[i]);
		pixels[i] = {c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
	}
	return pixels;
}

// Each target pixel averages the source area it covers, weighted by overlap.
std::vector<Rgba> resample(const std::vector<Rgba>& source, int from, int to)
{
	std::vector<Rgba> result((size_t)to * to);
	double scale = (double)from / to;
	for (int y = 0; y < to; y++) {
		for (int x = 0; x < to; x++) {
			Rgba sum;
			double x0 = x * scale, x1 = (x + 1) * scale;
			double y0 = y * scale, y1 = (y + 1) * scale;
			for (int sy = (int)y0; sy < from && sy < y1; sy++) {
				double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
				for (int sx = (int)x0; sx < from && sx < x1; sx++) {
					double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
					const Rgba& p = source[(size_t)sy * from + sx];
					sum.r += p.r * w;
					sum.g += p.g * w;
					sum.b += p.b * w;
					sum.a += p.a * w;
				}
			}
			double area = scale * scale;
			result[(size_t)y * to + x] = {sum.r / area, sum.g / area, sum.b / area, sum.a / area};
		}
	}
	return result;
}

unsigned char to_byte(double value)
{
	int v = (int)(value * 255.0 + 0.5);
	return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool write_png(const char* path, const std::vector<Rgba>& pixels, int side)
{
	FILE* file = fopen(path, "wb");
	if (file == NULL) {
		perror(path);
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	std::vector<png_byte> row((size_t)side * 4);
	// libpng reports errors by longjmp: nothing with a destructor is made
	// between here and the end of the writing.
	if (png == NULL || info == NULL || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		fprintf(stderr, "%s: cannot write the PNG\n", path);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			const Rgba& p = pixels[(size_t)y * side + x];
			png_byte* out = &row[(size_t)x * 4];
			if (p.a <= 0) {
				out[0] = out[1] = out[2] = out[3] = 0;
				continue;
			}
			out[0] = to_byte(p.r / p.a);
			out[1] = to_byte(p.g / p.a);
			out[2] = to_byte(p.b / p.a);
			out[3] = to_byte(p.a);
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, NULL);
	png_destroy_write_struct(&png, &info);
	if (fclose(file) != 0) {
		perror(path);
		return false;
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	const platform::AppResources* resources = platform::own_resources();
	if (resources == NULL || resources->Icon(true) == NULL || resources->Icon(false) == NULL) {
		fprintf(stderr, "iconpng: the resources hold no large and mini icon\n");
		return 1;
	}
	if (argc < 3 || argc % 2 == 0) {
		fprintf(stderr, "usage: iconpng SIZE OUTPUT.png [SIZE OUTPUT.png ...]\n");
		return 2;
	}
	std::vector<Rgba> large = icon_pixels(resources->Icon(true), 32);
	std::vector<Rgba> mini = icon_pixels(resources->Icon(false), 16);
	for (int i = 1; i + 1 < argc; i += 2) {
		int side = atoi(argv[i]);
		if (side <= 0 || side > 1024) {
			fprintf(stderr, "iconpng: bad size %s\n", argv[i]);
			return 2;
		}
		std::vector<Rgba> pixels = side == 16 ? mini : side == 32 ? large : resample(large, 32, side);
		if (!write_png(argv[i + 1], pixels, side))
			return 1;
	}
	return 0;
}
