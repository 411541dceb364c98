// Loading libxml2 on first use and looking up the calls ThunarActions makes.
#include "XmlCalls.h"

#include <dlfcn.h>

#include <mutex>

namespace {

std::once_flag gLoadOnce;
XmlCalls gCalls;
bool gLoaded = false;

template<typename Call>
bool
find(void* library, const char* name, Call* call)
{
	*call = reinterpret_cast<Call>(dlsym(library, name));
	return *call != nullptr;
}

void
load()
{
	void* library = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr)
		return;
	// The library stays loaded for the rest of the process.
	bool all = true;
	all = find(library, "xmlNewDoc", &gCalls.newDoc) && all;
	all = find(library, "xmlNewNode", &gCalls.newNode) && all;
	all = find(library, "xmlNewText", &gCalls.newText) && all;
	all = find(library, "xmlDocSetRootElement", &gCalls.docSetRootElement) && all;
	all = find(library, "xmlDocGetRootElement", &gCalls.docGetRootElement) && all;
	all = find(library, "xmlReadMemory", &gCalls.readMemory) && all;
	all = find(library, "xmlFreeDoc", &gCalls.freeDoc) && all;
	all = find(library, "xmlFreeNode", &gCalls.freeNode) && all;
	all = find(library, "xmlUnlinkNode", &gCalls.unlinkNode) && all;
	all = find(library, "xmlIsBlankNode", &gCalls.isBlankNode) && all;
	all = find(library, "xmlNodeGetContent", &gCalls.nodeGetContent) && all;
	all = find(library, "xmlDocDumpMemoryEnc", &gCalls.docDumpMemoryEnc) && all;
	all = find(library, "xmlDocCopyNode", &gCalls.docCopyNode) && all;
	all = find(library, "xmlGetLastChild", &gCalls.getLastChild) && all;
	all = find(library, "xmlAddPrevSibling", &gCalls.addPrevSibling) && all;
	all = find(library, "xmlAddChild", &gCalls.addChild) && all;
	// xmlFree is a variable of the library's that holds the deallocator.
	xmlFreeFunc* deallocator = static_cast<xmlFreeFunc*>(dlsym(library, "xmlFree"));
	gCalls.free = deallocator != nullptr ? *deallocator : nullptr;
	gLoaded = all && gCalls.free != nullptr;
}

}  // namespace

const XmlCalls*
xml_calls()
{
	std::call_once(gLoadOnce, load);
	return gLoaded ? &gCalls : nullptr;
}
