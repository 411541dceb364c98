// BBitmap: a zeroed pixel buffer with its geometry and colour space, and
// the pixel conversions behind SetBits.
#include <Bitmap.h>

#include <ColorMap.h>

#include <cstdlib>
#include <cstring>

namespace {

// Large enough for any screen-sized buffer, small enough that the byte
// count fits an int32.
constexpr int32 kMaxDimension = 1 << 14;

int32
bytes_per_pixel(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			return 4;
		case B_RGB24:
			return 3;
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		default:
			return 0;
	}
}

inline uint8
luminance(rgb_color c)
{
	return (uint8)((77 * c.red + 150 * c.green + 29 * c.blue) >> 8);
}

rgb_color
read_pixel(const uint8* p, color_space space)
{
	switch (space) {
		case B_RGB32:
			return rgb_color{p[2], p[1], p[0], 255};
		case B_RGBA32:
			return rgb_color{p[2], p[1], p[0], p[3]};
		case B_RGB24:
			return rgb_color{p[2], p[1], p[0], 255};
		case B_CMAP8:
			return platform::ColorMap::Instance().ColorForIndex(p[0]);
		case B_GRAY8:
			return rgb_color{p[0], p[0], p[0], 255};
		default:
			return rgb_color{0, 0, 0, 255};
	}
}

bool
is_transparent(rgb_color c, color_space from)
{
	if (from == B_CMAP8 || from == B_RGBA32)
		return c.alpha < 128;
	return c.red == B_TRANSPARENT_COLOR.red && c.green == B_TRANSPARENT_COLOR.green
		&& c.blue == B_TRANSPARENT_COLOR.blue;
}

void
write_pixel(uint8* p, color_space space, rgb_color c, color_space from)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			p[3] = c.alpha;
			break;
		case B_RGB24:
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			break;
		case B_CMAP8:
			p[0] = is_transparent(c, from)
				? B_TRANSPARENT_MAGIC_CMAP8
				: platform::ColorMap::Instance().IndexForColor(c.red, c.green, c.blue);
			break;
		case B_GRAY8:
			p[0] = luminance(c);
			break;
		default:
			break;
	}
}

}  // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
	uint32 flags = 0;
	if (acceptsViews)
		flags |= B_BITMAP_ACCEPTS_VIEWS;
	if (needsContiguous)
		flags |= B_BITMAP_IS_CONTIGUOUS;
	Init(bounds, space, flags);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space)
{
	Init(bounds, space, flags);
}

BBitmap::~BBitmap()
{
	free(fBits);
}

void
BBitmap::Init(BRect bounds, color_space space, uint32 flags)
{
	fBits = nullptr;
	fBitsLength = 0;
	fBytesPerRow = 0;
	fColorSpace = space;
	fFlags = flags;
	fView = nullptr;
	fBounds = BRect();

	if (!bounds.IsValid()) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	int32 bytesPerRow = BytesPerRowFor(space, width);
	if (bytesPerRow == 0) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	if (width > kMaxDimension || height > kMaxDimension) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	fBits = (uint8*)calloc((size_t)bytesPerRow, (size_t)height);
	if (fBits == nullptr) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	fBytesPerRow = bytesPerRow;
	fBitsLength = bytesPerRow * height;
	fBounds = BRect(0, 0, (float)(width - 1), (float)(height - 1));
	fInitStatus = B_OK;

	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0) {
		if (space == B_CMAP8)
			memset(fBits, platform::ColorMap::Instance().IndexForColor(255, 255, 255), fBitsLength);
		else
			memset(fBits, 0xff, fBitsLength);
	}
}

int32
BBitmap::BytesPerRowFor(color_space space, int32 width)
{
	if (width <= 0)
		return 0;
	switch (space) {
		case B_GRAY1:
			return ((width + 31) / 32) * 4;
		case B_RGB24:
			return ((width * 3 + 3) / 4) * 4;
		default: {
			int32 bpp = bytes_per_pixel(space);
			return ((width * bpp + 3) / 4) * 4;
		}
	}
}

void
BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (fBits == nullptr || data == nullptr || length <= 0 || offset < 0 || offset >= fBitsLength)
		return;

	if (space == fColorSpace) {
		int32 count = length < fBitsLength - offset ? length : fBitsLength - offset;
		memcpy(fBits + offset, data, (size_t)count);
		return;
	}

	int32 srcBpp = bytes_per_pixel(space);
	int32 dstBpp = bytes_per_pixel(fColorSpace);
	if (srcBpp == 0 || dstBpp == 0)
		return;

	const int32 width = fBounds.IntegerWidth() + 1;
	const int32 height = fBounds.IntegerHeight() + 1;
	const int32 srcPad = BytesPerRowFor(space, width) - width * srcBpp;
	int32 row = offset / fBytesPerRow;
	int32 column = (offset % fBytesPerRow) / dstBpp;
	if (column >= width) {
		// The offset points into a row's padding: start with the next row.
		column = 0;
		row++;
	}

	const uint8* source = (const uint8*)data;
	const uint8* end = source + length;
	while (row < height && end - source >= srcBpp) {
		uint8* target = fBits + row * fBytesPerRow + column * dstBpp;
		write_pixel(target, fColorSpace, read_pixel(source, space), space);
		source += srcBpp;
		if (++column == width) {
			column = 0;
			row++;
			if (end - source < srcPad)
				break;
			source += srcPad;
		}
	}
}
