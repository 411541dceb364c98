// An off-screen picture in one colour space: icons (32×32 and 16×16
// B_CMAP8) and the buffers views may draw into.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

enum : uint32 {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_CONTIGUOUS = 0x00000008,
};

class BView;

class BBitmap {
public:
	// Bits start as zero (index 0 for B_CMAP8). An unsupported colour space
	// or a bounds rectangle that is not valid leaves InitCheck() != B_OK and
	// no bits.
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
		bool needsContiguous = false);
	BBitmap(BRect bounds, uint32 flags, color_space space);
	virtual ~BBitmap();

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fInitStatus; }
	bool IsValid() const { return fInitStatus == B_OK; }

	void* Bits() const { return fBits; }
	int32 BitsLength() const { return fBitsLength; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	// (0, 0) to (width − 1, height − 1), whatever the bounds' origin was.
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fColorSpace; }
	uint32 Flags() const { return fFlags; }

	// Copies `length` bytes of `data`, pixels of `space` laid out in rows of
	// this bitmap's width (rows padded as that space pads them), into the
	// bits starting at byte `offset` of this bitmap. Data in the bitmap's own
	// space is copied as is; other spaces are converted pixel by pixel, to
	// B_CMAP8 through the system colour map's exact lookup. Bytes that do not
	// fit are dropped.
	void SetBits(const void* data, int32 length, int32 offset, color_space space);

	// Bytes a row of `width` pixels takes in `space` (rows of 8-bit spaces
	// are padded to 4 bytes); 0 for an unknown space.
	static int32 BytesPerRowFor(color_space space, int32 width);

	// The window kit attaches the view that draws into a bitmap here; the
	// bitmap only keeps the pointers.
	void SetAttachedView(BView* view) { fView = view; }
	BView* AttachedView() const { return fView; }

private:
	void Init(BRect bounds, color_space space, uint32 flags);

	uint8* fBits;
	int32 fBitsLength;
	int32 fBytesPerRow;
	BRect fBounds;
	color_space fColorSpace;
	uint32 fFlags;
	status_t fInitStatus;
	BView* fView;
};
