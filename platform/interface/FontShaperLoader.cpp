// Loading the font module with dlopen, ahead on a thread or at first need.
#include "FontShaperLoader.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <Modules.h>

namespace platform {

namespace {

std::mutex& gLock = *new std::mutex;
std::condition_variable& gDone = *new std::condition_variable;
bool gBegun = false;
bool gFinished = false;
FontShaper* gShaper = NULL;

FontShaper* load()
{
	std::vector<std::string> reasons;
	void* handle = open_module("huemark-fonts.so", "HUEMARK_FONT_MODULE", &reasons);
	std::string tried;
	for (const std::string& reason : reasons)
		tried += "\n  " + reason;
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
