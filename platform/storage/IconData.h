// Internal: moving icon pixels between B_CMAP8 bitmaps and the flat byte
// strings (32×32 or 16×16 colour indexes, row after row) kept in attributes
// and in the type database.
#pragma once

#include <vector>

#include <Mime.h>

class BBitmap;

namespace platform {

// 1024 for B_LARGE_ICON, 256 for B_MINI_ICON, 0 for any other size.
size_t icon_byte_count(icon_size size);

// The bitmap's pixels as flat icon bytes. B_BAD_VALUE unless the bitmap is
// valid, B_CMAP8 and exactly the icon's size.
status_t icon_bytes_from_bitmap(const BBitmap* bitmap, icon_size size, std::vector<uint8>* bytes);

// Fills the bitmap (exactly the icon's size, B_CMAP8 or converted into its
// space) from flat icon bytes; B_BAD_DATA when `length` is not the icon's.
status_t icon_bytes_to_bitmap(const uint8* bytes, size_t length, icon_size size, BBitmap* bitmap);

}  // namespace platform
