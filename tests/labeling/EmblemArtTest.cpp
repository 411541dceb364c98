// The emblems drawn from the palette: each slot's colour at the centre, a
// dark rim, clear corners, every size and the SVG, and the theme folder the
// build installs.
#include "EmblemArt.h"
#include "Emblems.h"
#include "LabelPalette.h"

#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct Pixel {
	int r, g, b, a;
};

Pixel
pixel(const std::vector<uint8>& rgba, int size, int x, int y)
{
	const uint8* p = &rgba[((size_t)y * size + x) * 4];
	return {p[0], p[1], p[2], p[3]};
}

int
luma(Pixel p)
{
	return (p.r * 299 + p.g * 587 + p.b * 114) / 1000;
}

TEST(EmblemArtTest, EachSlotIsADotInItsColourWithADarkRim)
{
	for (int size : emblem_pixel_sizes()) {
		for (int slot = 1; slot <= kLabelSlotCount; slot++) {
			SCOPED_TRACE("slot " + std::to_string(slot) + " at " + std::to_string(size));
			std::vector<uint8> rgba = emblem_rgba(slot, size);
			ASSERT_EQ(rgba.size(), (size_t)size * size * 4);
			rgb_color c = label_slot_color(slot);
			Pixel centre = pixel(rgba, size, size / 2, size / 2);
			EXPECT_EQ(centre.a, 255);
			EXPECT_EQ(centre.r, c.red);
			EXPECT_EQ(centre.g, c.green);
			EXPECT_EQ(centre.b, c.blue);
			EXPECT_EQ(pixel(rgba, size, 0, 0).a, 0);
			EXPECT_EQ(pixel(rgba, size, size - 1, size - 1).a, 0);
			// Walking out from the centre along the middle row, the rim is
			// the darkest opaque pixel and darker than the fill (black
			// stays black).
			int darkest = 255;
			for (int x = size / 2; x < size; x++) {
				Pixel p = pixel(rgba, size, x, size / 2);
				if (p.a == 255)
					darkest = std::min(darkest, luma(p));
			}
			if (slot != 7) {
				EXPECT_LT(darkest * 10, luma(centre) * 6);
			}
			// Legible on dark themes: something light surrounds the rim.
			bool halo = false;
			for (int x = size / 2; x < size; x++) {
				Pixel p = pixel(rgba, size, x, size / 2);
				if (p.a > 0 && p.a < 255 && luma(p) > 200)
					halo = true;
			}
			EXPECT_TRUE(halo);
		}
	}
}

TEST(EmblemArtTest, SvgCarriesTheSlotColour)
{
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		rgb_color c = label_slot_color(slot);
		char hex[8];
		snprintf(hex, sizeof(hex), "#%02x%02x%02x", c.red, c.green, c.blue);
		std::string svg = emblem_svg(slot);
		EXPECT_NE(svg.find(std::string("fill=\"") + hex + "\""), std::string::npos) << svg;
		EXPECT_NE(svg.find("<svg"), std::string::npos);
	}
}

// Reads a PNG back with libpng, independently of how it was written.
std::vector<uint8>
read_png(const std::string& path, int* width, int* height)
{
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
		return {};
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8> pixels(PNG_IMAGE_SIZE(image));
	if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
		return {};
	*width = (int)image.width;
	*height = (int)image.height;
	return pixels;
}

void
expect_theme(const std::string& theme)
{
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		for (int size : emblem_pixel_sizes()) {
			std::string path = theme + "/" + std::to_string(size) + "x" + std::to_string(size)
				+ "/emblems/" + emblem_icon_name(slot) + ".png";
			int width = 0, height = 0;
			std::vector<uint8> pixels = read_png(path, &width, &height);
			ASSERT_EQ(width, size) << path;
			ASSERT_EQ(height, size) << path;
			EXPECT_EQ(pixels, emblem_rgba(slot, size)) << path;
		}
		std::string svg = theme + "/scalable/emblems/" + emblem_icon_name(slot) + ".svg";
		EXPECT_EQ(test::read_file(svg), emblem_svg(slot)) << svg;
	}
}

TEST(EmblemArtTest, ThemeFolderHoldsEverySizeAndTheBuildMadeTheSame)
{
	test::TempDir dir;
	ASSERT_EQ(write_emblem_theme(dir.file("hicolor")), B_OK);
	expect_theme(dir.file("hicolor"));
	// What the build drew for installing is the same drawing.
	expect_theme(test::binary_path("resources/emblems/hicolor"));
}

TEST(EmblemArtTest, UnwritableThemeFails)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("file"), "x"));
	EXPECT_NE(write_emblem_theme(dir.file("file") + "/hicolor"), B_OK);
}

TEST(EmblemsTest, OurEmblemReplacesOursAndKeepsTheUsers)
{
	typedef std::vector<std::string> List;
	struct Case {
		const char* what;
		List before;
		int slot;
		List after;
	};
	const Case cases[] = {
		{"none yet", {}, 2, {"emblem-huemark-2"}},
		{"user's emblems first", {"emblem-important", "emblem-web"}, 4,
			{"emblem-important", "emblem-web", "emblem-huemark-4"}},
		{"relabelled", {"emblem-huemark-2", "emblem-important"}, 6,
			{"emblem-important", "emblem-huemark-6"}},
		{"removed", {"emblem-important", "emblem-huemark-6"}, 0, {"emblem-important"}},
		{"removed, nothing left", {"emblem-huemark-6"}, 0, {}},
		{"two of ours left by hand", {"emblem-huemark-1", "emblem-huemark-3"}, 5,
			{"emblem-huemark-5"}},
		{"same again", {"emblem-huemark-2"}, 2, {"emblem-huemark-2"}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(emblems_for_slot(c.before, c.slot), c.after) << c.what;
	EXPECT_TRUE(is_label_emblem("emblem-huemark-7"));
	EXPECT_FALSE(is_label_emblem("emblem-important"));
}

}  // namespace
