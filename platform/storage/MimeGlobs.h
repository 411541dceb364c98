// Internal: the file type the freedesktop shared MIME data on the machine
// gives a file name ("globs2" files under the XDG data directories), for
// files that carry no type attribute of their own.
//
// Threads: TypeForName may be called from any thread; the data is read
// once, on first use, and never changes afterwards.
#pragma once

#include <string>

namespace platform {

class MimeGlobs {
public:
	// False when no pattern matches (or no data is installed).
	static bool TypeForName(const char* name, std::string* type);
};

}  // namespace platform
