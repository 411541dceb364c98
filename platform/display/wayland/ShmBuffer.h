// A shared-memory buffer the compositor reads a surface's pixels from. The
// compositor holds it from attach until its release event; a busy buffer is
// never written.
//
// Threads: created, written and destroyed on the backend's event thread,
// where its release listener also runs.
#pragma once

#include <SupportDefs.h>

struct wl_buffer;
struct wl_shm;

namespace platform::wayland {

class ShmBuffer {
public:
	// `opaque` buffers are XRGB8888 (the renderer's 0x00RRGGBB pixels as
	// they are); others ARGB8888.
	static ShmBuffer* Create(wl_shm* shm, int32 width, int32 height, bool opaque);
	~ShmBuffer();

	wl_buffer* Buffer() const { return fBuffer; }
	uint32* Pixels() const { return fPixels; }
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	bool Busy() const { return fBusy; }
	// Called when the buffer is attached; the release event clears it.
	void MarkBusy() { fBusy = true; }

private:
	ShmBuffer() = default;
	static void Released(void* data, wl_buffer* buffer);

	wl_buffer* fBuffer = NULL;
	uint32* fPixels = NULL;
	size_t fSize = 0;
	int32 fWidth = 0;
	int32 fHeight = 0;
	bool fBusy = false;
};

}  // namespace platform::wayland
