// Finds the font module, loads it and makes its shaper, once per process:
// on a thread of its own when Start is called early (its libraries load and
// fontconfig reads its configuration while the program sets up its first
// window), or on the caller's thread at the first Get.
//
// The module is "huemark-fonts.so", found where open_module (Modules.h)
// looks; HUEMARK_FONT_MODULE names another file instead (tests).
//
// Threads: any thread. The shaper, once made, is never freed (windows may
// still measure text while the process ends); the loader's thread is
// detached and its lock and condition are never destroyed, since the
// thread may still use them while the process exits.
#pragma once

#include "FontShaper.h"

namespace platform {

class FontShaperLoader {
public:
	// Begins loading on a thread of its own (once; later calls do nothing).
	static void Start();
	// The shaper, waiting for a load under way or loading now; NULL when the
	// module cannot be loaded (one message on standard error says why).
	static FontShaper* Get();
	// Whether a load has begun or ended (Start or Get called).
	static bool Begun();
};

}  // namespace platform
