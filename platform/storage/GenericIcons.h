// Internal: the generic icons the platform shows for entries that have no
// icon from anywhere else — a document, a folder, an executable, a link —
// as flat B_CMAP8 icon bytes in the system colour map.
#pragma once

#include <Mime.h>

namespace platform {

enum class GenericIcon {
	kDocument,
	kFolder,
	kExecutable,
	kLink,
};

class GenericIcons {
public:
	// 1024 bytes for B_LARGE_ICON, 256 for B_MINI_ICON; NULL for another
	// size. Built on first use, never freed; safe from any thread.
	static const uint8* Bits(GenericIcon which, icon_size size);
};

}  // namespace platform
