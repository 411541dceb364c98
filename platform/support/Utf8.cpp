// The platform's UTF-8 decoder.
#include "Utf8.h"

namespace platform {

uint32 next_utf8(const char** pp, const char* end)
{
	const uint8* p = (const uint8*)*pp;
	uint8 c = *p;
	int32 extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
	if (extra < 0 || (const char*)p + extra >= end) {
		*pp += 1;
		return 0xfffd;
	}
	uint32 code = extra == 0 ? c : c & (0x3f >> extra);
	for (int32 i = 1; i <= extra; i++) {
		if ((p[i] & 0xc0) != 0x80) {
			*pp += 1;
			return 0xfffd;
		}
		code = (code << 6) | (p[i] & 0x3f);
	}
	*pp += extra + 1;
	return code;
}

}  // namespace platform
