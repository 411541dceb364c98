// Merging our custom action into Thunar's uca.xml with libxml2.
#include "ThunarActions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <Errors.h>
#include <FileContents.h>

#include "XmlCalls.h"

namespace actions {

namespace {

// Called only after the public functions below found the library.
const XmlCalls* xml()
{
	return xml_calls();
}

bool read_whole(const std::string& path, std::string* contents, bool* exists)
{
	status_t status = platform::read_file_contents(path.c_str(), contents, exists);
	if (!*exists)
		return status == B_ENTRY_NOT_FOUND;
	return status == B_OK;
}

status_t write_replacing(const std::string& path, const std::string& contents)
{
	std::string temporary = path + ".huemark-new";
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return status_from_errno(errno);
	size_t done = 0;
	while (done < contents.size()) {
		ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
		if (wrote < 0) {
			status_t error = status_from_errno(errno);
			close(fd);
			unlink(temporary.c_str());
			return error;
		}
		done += wrote;
	}
	if (fsync(fd) != 0 || close(fd) != 0) {
		status_t error = status_from_errno(errno);
		unlink(temporary.c_str());
		return error;
	}
	if (rename(temporary.c_str(), path.c_str()) != 0) {
		status_t error = status_from_errno(errno);
		unlink(temporary.c_str());
		return error;
	}
	return B_OK;
}

bool is_blank_text(xmlNode* node)
{
	return node != NULL && node->type == XML_TEXT_NODE && xml()->isBlankNode(node);
}

std::string child_text(xmlNode* element, const char* name)
{
	for (xmlNode* child = element->children; child != NULL; child = child->next) {
		if (child->type == XML_ELEMENT_NODE && strcmp((const char*)child->name, name) == 0) {
			xmlChar* text = xml()->nodeGetContent(child);
			std::string value = text != NULL ? (const char*)text : "";
			xml()->free(text);
			return value;
		}
	}
	return "";
}

// Takes out every <action> of ours with the blank text before it, so that
// adding it again gives the same layout. True when something went.
bool unlink_ours(xmlNode* root)
{
	bool removed = false;
	xmlNode* child = root->children;
	while (child != NULL) {
		xmlNode* next = child->next;
		if (child->type == XML_ELEMENT_NODE && strcmp((const char*)child->name, "action") == 0
			&& child_text(child, "unique-id") == kThunarUniqueId) {
			if (is_blank_text(child->prev)) {
				xmlNode* blank = child->prev;
				xml()->unlinkNode(blank);
				xml()->freeNode(blank);
			}
			xml()->unlinkNode(child);
			xml()->freeNode(child);
			removed = true;
		}
		child = next;
	}
	return removed;
}

std::string serialize(xmlDoc* document)
{
	xmlChar* text = NULL;
	int length = 0;
	xml()->docDumpMemoryEnc(document, &text, &length, "UTF-8");
	std::string result = text != NULL ? std::string((const char*)text, length) : std::string();
	xml()->free(text);
	return result;
}

// Parses the user's file, or starts an empty action list when there is
// none. NULL when the file exists but is no action list.
xmlDoc* load_actions(const std::string& contents, bool exists)
{
	if (!exists || contents.find_first_not_of(" \t\r\n") == std::string::npos) {
		xmlDoc* document = xml()->newDoc(BAD_CAST "1.0");
		xmlNode* root = xml()->newNode(NULL, BAD_CAST "actions");
		xml()->docSetRootElement(document, root);
		return document;
	}
	xmlDoc* document = xml()->readMemory(contents.data(), (int)contents.size(), "uca.xml", NULL,
		XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
	if (document == NULL)
		return NULL;
	xmlNode* root = xml()->docGetRootElement(document);
	if (root == NULL || strcmp((const char*)root->name, "actions") != 0) {
		xml()->freeDoc(document);
		return NULL;
	}
	return document;
}

status_t save_if_changed(const std::string& path, const std::string& before, bool existed,
	xmlDoc* document, bool* changed)
{
	std::string after = serialize(document);
	*changed = after != before;
	if (!*changed)
		return B_OK;
	if (existed) {
		status_t status = write_replacing(path + ".huemark-backup", before);
		if (status != B_OK)
			return status;
	}
	return write_replacing(path, after);
}

}  // namespace

status_t thunar_merge_action(const std::string& ucaPath, const std::string& actionXml, bool* changed)
{
	*changed = false;
	if (xml_calls() == NULL)
		return B_NOT_SUPPORTED;
	std::string before;
	bool exists = false;
	if (!read_whole(ucaPath, &before, &exists))
		return B_IO_ERROR;
	xmlDoc* document = load_actions(before, exists);
	if (document == NULL)
		return B_BAD_DATA;
	xmlDoc* fragment = xml()->readMemory(actionXml.data(), (int)actionXml.size(), "action.xml", "UTF-8",
		XML_PARSE_NONET);
	if (fragment == NULL) {
		xml()->freeDoc(document);
		return B_BAD_VALUE;
	}
	xmlNode* root = xml()->docGetRootElement(document);
	unlink_ours(root);
	xmlNode* action = xml()->docCopyNode(xml()->docGetRootElement(fragment), document, 1);
	xml()->freeDoc(fragment);
	// Ours goes last, before the blank that closes the list, after a line
	// break of its own: the same place and layout on every run.
	xmlNode* closing = xml()->getLastChild(root);
	// (libxml2 merges a text node into a text neighbour, so the line break
	// goes in after the action, beside an element.)
	if (is_blank_text(closing)) {
		xml()->addPrevSibling(closing, action);
		xml()->addPrevSibling(action, xml()->newText(BAD_CAST "\n"));
	} else {
		xml()->addChild(root, xml()->newText(BAD_CAST "\n"));
		xml()->addChild(root, action);
		xml()->addChild(root, xml()->newText(BAD_CAST "\n"));
	}
	status_t status = save_if_changed(ucaPath, before, exists, document, changed);
	xml()->freeDoc(document);
	return status;
}

status_t thunar_remove_action(const std::string& ucaPath, bool* changed)
{
	*changed = false;
	if (xml_calls() == NULL)
		return B_NOT_SUPPORTED;
	std::string before;
	bool exists = false;
	if (!read_whole(ucaPath, &before, &exists))
		return B_IO_ERROR;
	if (!exists)
		return B_OK;
	xmlDoc* document = load_actions(before, exists);
	if (document == NULL)
		return B_BAD_DATA;
	status_t status = B_OK;
	if (unlink_ours(xml()->docGetRootElement(document)))
		status = save_if_changed(ucaPath, before, exists, document, changed);
	xml()->freeDoc(document);
	return status;
}

}  // namespace actions
