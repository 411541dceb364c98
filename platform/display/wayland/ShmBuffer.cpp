// Shared-memory buffers for Wayland surfaces: a memfd mapped here and handed
// to the compositor as a wl_shm pool of one buffer.
#include "ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

namespace platform::wayland {

ShmBuffer* ShmBuffer::Create(wl_shm* shm, int32 width, int32 height, bool opaque)
{
	if (width <= 0 || height <= 0)
		return NULL;
	size_t stride = (size_t)width * 4;
	size_t size = stride * height;
	int fd = memfd_create("huemark-wayland-buffer", MFD_CLOEXEC);
	if (fd < 0)
		return NULL;
	if (ftruncate(fd, (off_t)size) != 0) {
		close(fd);
		return NULL;
	}
	void* memory = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (memory == MAP_FAILED) {
		close(fd);
		return NULL;
	}
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
	// The pool keeps its own reference to the memory; ours can go.
	close(fd);
	ShmBuffer* buffer = new ShmBuffer();
	buffer->fBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, (int32_t)stride,
		opaque ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_ARGB8888);
	wl_shm_pool_destroy(pool);
	buffer->fPixels = static_cast<uint32*>(memory);
	buffer->fSize = size;
	buffer->fWidth = width;
	buffer->fHeight = height;
	static const wl_buffer_listener listener = {Released};
	wl_buffer_add_listener(buffer->fBuffer, &listener, buffer);
	return buffer;
}

ShmBuffer::~ShmBuffer()
{
	if (fBuffer != NULL)
		wl_buffer_destroy(fBuffer);
	if (fPixels != NULL)
		munmap(fPixels, fSize);
}

void ShmBuffer::Released(void* data, wl_buffer*)
{
	static_cast<ShmBuffer*>(data)->fBusy = false;
}

}  // namespace platform::wayland
