// Finding and opening a module of ours with dlopen (see Modules.h).
#include "Modules.h"

#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

void* open_module(const char* file, const char* overrideVariable, std::vector<std::string>* reasons)
{
	void* handle = NULL;
	auto attempt = [&](const std::string& path) {
		if (handle != NULL || path.empty())
			return;
		handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (handle == NULL) {
			const char* error = dlerror();
			reasons->push_back(error != NULL ? error : path);
		}
	};
	const char* chosen = overrideVariable != NULL ? getenv(overrideVariable) : NULL;
	if (chosen != NULL && chosen[0] != '\0') {
		attempt(chosen);
		return handle;
	}
	char exe[4096];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	std::string program = length > 0 ? std::string(exe, (size_t)length) : std::string();
	// A program of the build tree uses the module built with it.
	if (program.compare(0, strlen(HUEMARK_BUILD_TREE), HUEMARK_BUILD_TREE) == 0)
		attempt(std::string(HUEMARK_BUILD_MODULE_DIR "/") + file);
	// Installed: beside the program's folder (also under a staging root),
	// then where it was meant to be installed.
	size_t slash = program.rfind('/');
	if (slash != std::string::npos)
		attempt(program.substr(0, slash + 1) + HUEMARK_MODULE_DIR_FROM_BIN "/" + file);
	attempt(std::string(HUEMARK_MODULE_DIR_INSTALLED "/") + file);
	return handle;
}

}  // namespace platform
