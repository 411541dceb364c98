// PNG output for screenshots of windows.
#include "PngWriter.h"

#include <cerrno>
#include <cstdio>

#include <png.h>

namespace platform {

status_t PngWriter::Write(const char* path, const uint32* pixels, int32 width, int32 height)
{
	if (path == NULL || pixels == NULL || width <= 0 || height <= 0)
		return B_BAD_VALUE;
	FILE* file = fopen(path, "wb");
	if (file == NULL)
		return status_from_errno(errno);
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	if (png == NULL || info == NULL) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return B_NO_MEMORY;
	}
	std::vector<png_byte> row((size_t)width * 3);
	// libpng reports errors by longjmp; nothing with a destructor may live
	// between here and the calls below except `row`, made before.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return B_IO_ERROR;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int32 y = 0; y < height; y++) {
		const uint32* src = pixels + (size_t)y * width;
		for (int32 x = 0; x < width; x++) {
			row[x * 3] = (src[x] >> 16) & 0xff;
			row[x * 3 + 1] = (src[x] >> 8) & 0xff;
			row[x * 3 + 2] = src[x] & 0xff;
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, NULL);
	png_destroy_write_struct(&png, &info);
	if (fclose(file) != 0)
		return status_from_errno(errno);
	return B_OK;
}

}  // namespace platform
