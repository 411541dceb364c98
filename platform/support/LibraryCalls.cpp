// Opening a library with dlopen and looking its calls up with dlsym.
#include "LibraryCalls.h"

#include <dlfcn.h>

namespace platform {

LibraryCalls::LibraryCalls(const char* file, const char* what, int flags)
	: fFile(file), fLibrary(dlopen(file, flags))
{
	if (fLibrary == nullptr) {
		const char* error = dlerror();
		fWhy = std::string(what) + " cannot be loaded (" + (error != nullptr ? error : file) + ")";
	}
}

void* LibraryCalls::Symbol(const char* name)
{
	if (fLibrary == nullptr)
		return nullptr;
	void* symbol = dlsym(fLibrary, name);
	if (symbol == nullptr && fWhy.empty())
		fWhy = fFile + " has no " + name;
	return symbol;
}

bool LibraryCalls::Done(std::string* why) const
{
	if (why != nullptr)
		*why = fWhy;
	return fWhy.empty();
}

}  // namespace platform
