// The libxml2 calls that merge our action into Thunar's action file, loaded
// when the file is first touched instead of at every start. libxml2 and the
// libraries it pulls in (ICU, liblzma) cost each pop-up about a millisecond
// and 1 MB before its menu shows, and only --install-actions and
// --remove-actions use them.
//
// Threads: xml_calls may be called from any thread; the table is filled
// once and never changes afterwards.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

struct XmlCalls {
	xmlDoc* (*newDoc)(const xmlChar* version);
	xmlNode* (*newNode)(xmlNs* ns, const xmlChar* name);
	xmlNode* (*newText)(const xmlChar* content);
	xmlNode* (*docSetRootElement)(xmlDoc* document, xmlNode* root);
	xmlNode* (*docGetRootElement)(const xmlDoc* document);
	xmlDoc* (*readMemory)(const char* buffer, int size, const char* url, const char* encoding,
		int options);
	void (*freeDoc)(xmlDoc* document);
	void (*freeNode)(xmlNode* node);
	void (*unlinkNode)(xmlNode* node);
	int (*isBlankNode)(const xmlNode* node);
	xmlChar* (*nodeGetContent)(const xmlNode* node);
	void (*docDumpMemoryEnc)(xmlDoc* document, xmlChar** text, int* length,
		const char* encoding);
	xmlNode* (*docCopyNode)(xmlNode* node, xmlDoc* document, int recursive);
	xmlNode* (*getLastChild)(const xmlNode* parent);
	xmlNode* (*addPrevSibling)(xmlNode* current, xmlNode* element);
	xmlNode* (*addChild)(xmlNode* parent, xmlNode* child);
	xmlFreeFunc free;  // the library's own deallocator for what it returns
};

// The calls, or null when libxml2 cannot be loaded.
const XmlCalls* xml_calls();
