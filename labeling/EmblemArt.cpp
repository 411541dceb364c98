// Drawing the emblems: each pixel is 4 × 4 samples of three discs (halo,
// rim, fill), so the edges are smooth at 16 pixels as well as at 48.
#include "EmblemArt.h"

#include "LabelPalette.h"
#include "PngCalls.h"

#include <Errors.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Radii on the 16-unit canvas: the fill, the outer edge of the rim, the
// outer edge of the halo. The halo keeps the black dot visible on dark
// themes; the rim keeps the light dots visible on light ones.
constexpr double kFillRadius = 6.0;
constexpr double kRimRadius = 7.0;
constexpr double kHaloRadius = 7.75;
constexpr double kHaloAlpha = 0.6;

struct Paint {
	double r, g, b, a;
};

// The rim: the slot's colour taken most of the way to black, so each dot
// keeps its hue at the edge and stays dark against light backgrounds.
rgb_color
rim_color(rgb_color fill)
{
	return rgb_color{(uint8)(fill.red * 0.35), (uint8)(fill.green * 0.35),
		(uint8)(fill.blue * 0.35), 255};
}

Paint
paint_at(double distance, rgb_color fill, rgb_color rim)
{
	if (distance <= kFillRadius)
		return {fill.red / 255.0, fill.green / 255.0, fill.blue / 255.0, 1.0};
	if (distance <= kRimRadius)
		return {rim.red / 255.0, rim.green / 255.0, rim.blue / 255.0, 1.0};
	if (distance <= kHaloRadius)
		return {1.0, 1.0, 1.0, kHaloAlpha};
	return {0, 0, 0, 0};
}

std::string
hex_color(rgb_color c)
{
	char text[8];
	snprintf(text, sizeof(text), "#%02x%02x%02x", c.red, c.green, c.blue);
	return text;
}

status_t
make_folder(const std::string& path)
{
	if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
		return B_OK;
	return status_from_errno(errno);
}

status_t
make_folders(const std::string& path)
{
	for (size_t at = 1; at <= path.size(); at++) {
		if (at == path.size() || path[at] == '/') {
			status_t status = make_folder(path.substr(0, at));
			if (status != B_OK)
				return status;
		}
	}
	return B_OK;
}

status_t
write_text(const std::string& path, const std::string& text)
{
	FILE* file = fopen(path.c_str(), "wb");
	if (file == nullptr)
		return status_from_errno(errno);
	bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
	int error = errno;
	if (fclose(file) != 0 && ok) {
		ok = false;
		error = errno;
	}
	return ok ? B_OK : status_from_errno(error);
}

}  // namespace

std::string
emblem_icon_name(int slot)
{
	return "emblem-huemark-" + std::to_string(slot);
}

const std::vector<int>&
emblem_pixel_sizes()
{
	static const std::vector<int> sizes = {16, 22, 24, 32, 48};
	return sizes;
}

std::vector<uint8>
emblem_rgba(int slot, int size)
{
	rgb_color fill = label_slot_color(slot);
	rgb_color rim = rim_color(fill);
	std::vector<uint8> pixels((size_t)size * size * 4);
	const int samples = 4;
	const double scale = 16.0 / size;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			// Premultiplied sums over the samples, turned back into straight
			// alpha for the PNG.
			double r = 0, g = 0, b = 0, a = 0;
			for (int sy = 0; sy < samples; sy++) {
				for (int sx = 0; sx < samples; sx++) {
					double ux = (x + (sx + 0.5) / samples) * scale - 8.0;
					double uy = (y + (sy + 0.5) / samples) * scale - 8.0;
					Paint p = paint_at(std::sqrt(ux * ux + uy * uy), fill, rim);
					r += p.r * p.a;
					g += p.g * p.a;
					b += p.b * p.a;
					a += p.a;
				}
			}
			uint8* out = &pixels[((size_t)y * size + x) * 4];
			if (a > 0) {
				out[0] = (uint8)std::lround(r / a * 255);
				out[1] = (uint8)std::lround(g / a * 255);
				out[2] = (uint8)std::lround(b / a * 255);
			}
			out[3] = (uint8)std::lround(a / (samples * samples) * 255);
		}
	}
	return pixels;
}

std::string
emblem_svg(int slot)
{
	rgb_color fill = label_slot_color(slot);
	char text[640];
	// The stroke is centred on its circle: radius 6.5 and width 1 cover the
	// rim's band from 6 to 7 exactly as the pixel forms draw it.
	snprintf(text, sizeof(text),
		"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
		"viewBox=\"0 0 16 16\">\n"
		"  <circle cx=\"8\" cy=\"8\" r=\"%.2f\" fill=\"#ffffff\" fill-opacity=\"%.2f\"/>\n"
		"  <circle cx=\"8\" cy=\"8\" r=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
		"stroke-width=\"%.2f\"/>\n"
		"</svg>\n",
		kHaloRadius, kHaloAlpha, (kFillRadius + kRimRadius) / 2, hex_color(fill).c_str(),
		hex_color(rim_color(fill)).c_str(), kRimRadius - kFillRadius);
	return text;
}

status_t
write_rgba_png(const char* path, const std::vector<uint8>& rgba, int width, int height)
{
	std::string why;
	const PngCalls* png = png_calls(&why);
	if (png == nullptr) {
		// Said once: every later icon fails the same way.
		static std::once_flag said;
		std::call_once(said, [&why] {
			fprintf(stderr, "%s: emblem icons not drawn: %s\n", program_invocation_short_name,
				why.c_str());
		});
		return B_NOT_SUPPORTED;
	}
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	image.width = (png_uint_32)width;
	image.height = (png_uint_32)height;
	image.format = PNG_FORMAT_RGBA;
	if (png->image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) == 0) {
		png->image_free(&image);
		return B_ERROR;
	}
	return B_OK;
}

namespace {

// A file manager may read the theme while it is written: each file goes
// under its name only when complete.
status_t
publish(const std::string& part, const std::string& path, status_t written)
{
	if (written != B_OK) {
		unlink(part.c_str());
		return written;
	}
	if (rename(part.c_str(), path.c_str()) != 0)
		return status_from_errno(errno);
	return B_OK;
}

}  // namespace

status_t
write_emblem_theme(const std::string& themeDir)
{
	for (int size : emblem_pixel_sizes()) {
		std::string folder = themeDir + "/" + std::to_string(size) + "x" + std::to_string(size)
			+ "/emblems";
		status_t status = make_folders(folder);
		if (status != B_OK)
			return status;
		for (int slot = 1; slot <= kLabelSlotCount; slot++) {
			std::string path = folder + "/" + emblem_icon_name(slot) + ".png";
			std::string part = path + ".part";
			status = publish(part, path,
				write_rgba_png(part.c_str(), emblem_rgba(slot, size), size, size));
			if (status != B_OK)
				return status;
		}
	}
	std::string folder = themeDir + "/scalable/emblems";
	status_t status = make_folders(folder);
	if (status != B_OK)
		return status;
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		std::string path = folder + "/" + emblem_icon_name(slot) + ".svg";
		std::string part = path + ".part";
		status = publish(part, path, write_text(part, emblem_svg(slot)));
		if (status != B_OK)
			return status;
	}
	return B_OK;
}
