// Messages the window kit posts to its own windows, shared by the files that
// post them and the one that routes them.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Wakes an idle window so that drawing requested from another thread gets
// presented.
enum : uint32 { kMsgWindowUpdate = '_WUP' };

}  // namespace platform
