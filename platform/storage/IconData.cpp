/*
 * Copies icon pixels between bitmaps and unpadded byte strings, after checking that the bitmap is
 * valid and exactly the icon's size; only reading from a bitmap demands B_CMAP8.
 */
#include "IconData.h"

#include <cstring>

#include <Bitmap.h>

namespace platform {

namespace {

bool fits(const BBitmap* bitmap, icon_size size)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK || icon_byte_count(size) == 0)
		return false;
	// A BRect's width is the distance between its first and last pixel: a 32-pixel icon gives 31,
	// hence the + 1.
	BRect bounds = bitmap->Bounds();
	return bounds.IntegerWidth() + 1 == size && bounds.IntegerHeight() + 1 == size;
}

}  // namespace

size_t icon_byte_count(icon_size size)
{
	switch (size) {
		case B_LARGE_ICON:
			return 32 * 32;
		case B_MINI_ICON:
			return 16 * 16;
	}
	return 0;
}

status_t icon_bytes_from_bitmap(const BBitmap* bitmap, icon_size size, std::vector<uint8>* bytes)
{
	// Checked before the resize, so a refused bitmap leaves `bytes` as it was.
	if (!fits(bitmap, size) || bitmap->ColorSpace() != B_CMAP8)
		return B_BAD_VALUE;
	bytes->resize(icon_byte_count(size));
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	int32 rowBytes = bitmap->BytesPerRow();
	// Bitmap rows may be padded, so each is read at BytesPerRow steps but written at the icon's
	// width.
	for (int32 row = 0; row < size; row++)
		memcpy(bytes->data() + row * size, bits + row * rowBytes, static_cast<size_t>(size));
	return B_OK;
}

status_t icon_bytes_to_bitmap(const uint8* bytes, size_t length, icon_size size, BBitmap* bitmap)
{
	if (!fits(bitmap, size))
		return B_BAD_VALUE;
	if (length != icon_byte_count(size))
		return B_BAD_DATA;
	// Icon rows are never padded: both widths are multiples of four, which
	// is exactly the B_CMAP8 row layout SetBits expects.
	bitmap->SetBits(bytes, static_cast<int32>(length), 0, B_CMAP8);
	return B_OK;
}

}  // namespace platform
