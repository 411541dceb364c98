// Loading the font module with dlopen, ahead on a thread or at first need.
#include "FontShaperLoader.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex& gLock = *new std::mutex;
std::condition_variable& gDone = *new std::condition_variable;
bool gBegun = false;
bool gFinished = false;
FontShaper* gShaper = NULL;

FontShaper* load()
{
	std::string tried;
	void* handle = NULL;
	auto attempt = [&](const std::string& path) {
		if (handle != NULL || path.empty())
			return;
		handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (handle == NULL) {
			const char* error = dlerror();
			tried += std::string("\n  ") + (error != NULL ? error : path.c_str());
		}
	};
	const char* chosen = getenv("HUEMARK_FONT_MODULE");
	if (chosen != NULL && chosen[0] != '\0') {
		attempt(chosen);
	} else {
		char exe[4096];
		ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
		std::string program = length > 0 ? std::string(exe, (size_t)length) : std::string();
		// A program of the build tree uses the module built with it.
		if (program.compare(0, strlen(HUEMARK_BUILD_TREE), HUEMARK_BUILD_TREE) == 0)
			attempt(HUEMARK_FONT_MODULE_BUILT);
		// Installed: beside the program's folder (also under a staging
		// root), then where it was meant to be installed.
		size_t slash = program.rfind('/');
		if (slash != std::string::npos)
			attempt(program.substr(0, slash + 1) + HUEMARK_FONT_MODULE_FROM_BIN);
		attempt(HUEMARK_FONT_MODULE_INSTALLED);
	}
	FontShaper* shaper = NULL;
	if (handle != NULL) {
		auto create = (huemark_create_font_shaper_t)dlsym(handle, HUEMARK_FONT_SHAPER_ENTRY);
		shaper = create != NULL ? create(kFontShaperVersion) : NULL;
		if (shaper == NULL)
			tried += "\n  the module is of another version";
	}
	if (shaper == NULL) {
		fprintf(stderr, "huemark-platform: the font module could not be loaded; text will not be drawn:%s\n",
			tried.c_str());
		return NULL;
	}
	shaper->Prepare();
	return shaper;
}

void finish(FontShaper* shaper)
{
	std::lock_guard<std::mutex> lock(gLock);
	gShaper = shaper;
	gFinished = true;
	gDone.notify_all();
}

}  // namespace

void FontShaperLoader::Start()
{
	{
		std::lock_guard<std::mutex> lock(gLock);
		if (gBegun)
			return;
		gBegun = true;
	}
	std::thread([] { finish(load()); }).detach();
}

FontShaper* FontShaperLoader::Get()
{
	std::unique_lock<std::mutex> lock(gLock);
	if (!gBegun) {
		gBegun = true;
		lock.unlock();
		finish(load());
		lock.lock();
	}
	gDone.wait(lock, [] { return gFinished; });
	return gShaper;
}

bool FontShaperLoader::Begun()
{
	std::lock_guard<std::mutex> lock(gLock);
	return gBegun;
}

}  // namespace platform
