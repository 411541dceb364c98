// Loading libxml2 on first use and looking up the calls ThunarActions makes.
#include "XmlCalls.h"

#include <dlfcn.h>

#include <LibraryCalls.h>

namespace {

platform::CallsOnce<XmlCalls> gCalls;

bool
load(XmlCalls* calls, std::string* why)
{
	platform::LibraryCalls library("libxml2.so.2", "libxml2", RTLD_NOW | RTLD_LOCAL);
	library.Find("xmlNewDoc", &calls->newDoc);
	library.Find("xmlNewNode", &calls->newNode);
	library.Find("xmlNewText", &calls->newText);
	library.Find("xmlDocSetRootElement", &calls->docSetRootElement);
	library.Find("xmlDocGetRootElement", &calls->docGetRootElement);
	library.Find("xmlReadMemory", &calls->readMemory);
	library.Find("xmlFreeDoc", &calls->freeDoc);
	library.Find("xmlFreeNode", &calls->freeNode);
	library.Find("xmlUnlinkNode", &calls->unlinkNode);
	library.Find("xmlIsBlankNode", &calls->isBlankNode);
	library.Find("xmlNodeGetContent", &calls->nodeGetContent);
	library.Find("xmlDocDumpMemoryEnc", &calls->docDumpMemoryEnc);
	library.Find("xmlDocCopyNode", &calls->docCopyNode);
	library.Find("xmlGetLastChild", &calls->getLastChild);
	library.Find("xmlAddPrevSibling", &calls->addPrevSibling);
	library.Find("xmlAddChild", &calls->addChild);
	// xmlFree is a variable of the library's that holds the deallocator.
	auto* deallocator = static_cast<xmlFreeFunc*>(library.Symbol("xmlFree"));
	calls->free = deallocator != nullptr ? *deallocator : nullptr;
	return library.Done(why) && calls->free != nullptr;
}

}  // namespace

const XmlCalls*
xml_calls()
{
	return gCalls.Get(load, nullptr);
}
