#include "NodeInfo.h"

#include <cstring>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <MimeType.h>
#include <Node.h>
#include <TypeConstants.h>

#include "GenericIcons.h"
#include "IconData.h"
#include "MimeGlobs.h"

namespace {

constexpr const char* kTypeAttr = "BEOS:TYPE";
constexpr const char* kPreferredAppAttr = "BEOS:PREF_APP";
constexpr const char* kLargeIconAttr = "BEOS:L:STD_ICON";
constexpr const char* kMiniIconAttr = "BEOS:M:STD_ICON";

const char* icon_attr(icon_size size)
{
	return size == B_LARGE_ICON ? kLargeIconAttr : size == B_MINI_ICON ? kMiniIconAttr : nullptr;
}

type_code icon_type(icon_size size)
{
	return size == B_LARGE_ICON ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE;
}

// Reads a type-like string attribute; the stored value carries a NUL, but
// one written by another tool may not.
status_t read_type_string(const BNode* node, const char* attribute, char* out)
{
	char buffer[B_MIME_TYPE_LENGTH + 1];
	ssize_t got = node->ReadAttr(attribute, B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer));
	if (got < 0)
		return static_cast<status_t>(got);
	size_t length = strnlen(buffer, static_cast<size_t>(got));
	if (length == 0)
		return B_ENTRY_NOT_FOUND;
	if (length >= static_cast<size_t>(B_MIME_TYPE_LENGTH))
		return B_BAD_DATA;
	memcpy(out, buffer, length);
	out[length] = '\0';
	return B_OK;
}

status_t write_type_string(BNode* node, const char* attribute, const char* value)
{
	if (value == nullptr) {
		status_t status = node->RemoveAttr(attribute);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	if (!BMimeType::IsValid(value))
		return B_BAD_VALUE;
	ssize_t put = node->WriteAttr(attribute, B_MIME_STRING_TYPE, 0, value, strlen(value) + 1);
	return put < 0 ? static_cast<status_t>(put) : B_OK;
}

// The application that opens the file declares icons for the documents it
// handles: the file's own choice first, then the type's.
status_t type_app_icons(const BMimeType& mime, const char* type, const char* preferredApp,
	BBitmap* icon, icon_size size)
{
	if (preferredApp != nullptr
		&& BMimeType(preferredApp).GetIconForType(type, icon, size) == B_OK)
		return B_OK;
	char signature[B_MIME_TYPE_LENGTH];
	if (mime.GetPreferredApp(signature) == B_OK
		&& BMimeType(signature).GetIconForType(type, icon, size) == B_OK)
		return B_OK;
	return B_ENTRY_NOT_FOUND;
}

}  // namespace

BNodeInfo::BNodeInfo()
	: fNode(nullptr), fStatus(B_NO_INIT)
{
}

BNodeInfo::BNodeInfo(BNode* node)
	: fNode(nullptr), fStatus(B_NO_INIT)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = nullptr;
	if (node == nullptr)
		return fStatus = B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return fStatus = node->InitCheck();
	fNode = node;
	return fStatus = B_OK;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (type == nullptr)
		return B_BAD_VALUE;
	status_t status = read_type_string(fNode, kTypeAttr, type);
	if (status != B_ENTRY_NOT_FOUND)
		return status;

	struct stat st;
	status = fNode->GetStat(&st);
	if (status != B_OK)
		return status;
	return GetTypeWithoutAttribute(fNode->Path(), st.st_mode, type);
}

status_t BNodeInfo::GetTypeWithoutAttribute(const char* path, mode_t mode, char* type)
{
	if (path == nullptr || type == nullptr)
		return B_BAD_VALUE;
	const char* known = nullptr;
	if (S_ISDIR(mode))
		known = B_DIRECTORY_MIME_TYPE;
	else if (S_ISLNK(mode))
		known = B_SYMLINK_MIME_TYPE;
	std::string guessed;
	if (known == nullptr && S_ISREG(mode)) {
		const char* slash = strrchr(path, '/');
		if (platform::MimeGlobs::TypeForName(slash != nullptr ? slash + 1 : path, &guessed)
			&& guessed.size() < static_cast<size_t>(B_MIME_TYPE_LENGTH))
			known = guessed.c_str();
	}
	if (known == nullptr)
		return B_ENTRY_NOT_FOUND;
	strcpy(type, known);
	return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
	if (fStatus != B_OK)
		return fStatus;
	return write_type_string(fNode, kTypeAttr, type);
}

status_t BNodeInfo::GetPreferredApp(char* signature, app_verb verb) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (signature == nullptr || verb != B_OPEN)
		return B_BAD_VALUE;
	return read_type_string(fNode, kPreferredAppAttr, signature);
}

status_t BNodeInfo::SetPreferredApp(const char* signature, app_verb verb)
{
	if (fStatus != B_OK)
		return fStatus;
	if (verb != B_OPEN)
		return B_BAD_VALUE;
	return write_type_string(fNode, kPreferredAppAttr, signature);
}

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size size) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* attribute = icon_attr(size);
	if (attribute == nullptr || icon == nullptr)
		return B_BAD_VALUE;
	size_t expected = platform::icon_byte_count(size);
	// One byte more than an icon, so a longer value is seen as damaged.
	uint8 bytes[32 * 32 + 1];
	ssize_t got = fNode->ReadAttr(attribute, icon_type(size), 0, bytes, expected + 1);
	if (got < 0)
		return static_cast<status_t>(got);
	return platform::icon_bytes_to_bitmap(bytes, static_cast<size_t>(got), size, icon);
}

status_t BNodeInfo::SetIcon(const BBitmap* icon, icon_size size)
{
	if (fStatus != B_OK)
		return fStatus;
	const char* attribute = icon_attr(size);
	if (attribute == nullptr)
		return B_BAD_VALUE;
	if (icon == nullptr) {
		status_t status = fNode->RemoveAttr(attribute);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	std::vector<uint8> bytes;
	status_t status = platform::icon_bytes_from_bitmap(icon, size, &bytes);
	if (status != B_OK)
		return status;
	ssize_t put = fNode->WriteAttr(attribute, icon_type(size), 0, bytes.data(), bytes.size());
	return put < 0 ? static_cast<status_t>(put) : B_OK;
}

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size size) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (icon == nullptr || platform::icon_byte_count(size) == 0)
		return B_BAD_VALUE;
	status_t status = GetIcon(icon, size);
	if (status == B_OK || status == B_BAD_VALUE)
		return status;

	char type[B_MIME_TYPE_LENGTH];
	if (GetType(type) == B_OK) {
		char signature[B_MIME_TYPE_LENGTH];
		// The node's preferred application is read only when the type's
		// own sources have nothing, as before the split.
		BMimeType mime(type);
		if (mime.GetIcon(icon, size) == B_OK)
			return B_OK;
		BMimeType supertype;
		if (mime.GetSupertype(&supertype) == B_OK && supertype.GetIcon(icon, size) == B_OK)
			return B_OK;
		bool hasApp = GetPreferredApp(signature) == B_OK;
		if (type_app_icons(mime, type, hasApp ? signature : nullptr, icon, size) == B_OK)
			return B_OK;
	}

	struct stat st;
	status = fNode->GetStat(&st);
	if (status != B_OK)
		return status;
	return GetGenericIcon(st.st_mode, icon, size);
}

status_t BNodeInfo::GetTypeTrackerIcon(const char* type, const char* preferredApp,
	BBitmap* icon, icon_size size)
{
	if (icon == nullptr || platform::icon_byte_count(size) == 0)
		return B_BAD_VALUE;
	if (type == nullptr)
		return B_ENTRY_NOT_FOUND;
	BMimeType mime(type);
	if (mime.GetIcon(icon, size) == B_OK)
		return B_OK;
	BMimeType supertype;
	if (mime.GetSupertype(&supertype) == B_OK && supertype.GetIcon(icon, size) == B_OK)
		return B_OK;
	return type_app_icons(mime, type, preferredApp, icon, size);
}

status_t BNodeInfo::GetGenericIcon(mode_t mode, BBitmap* icon, icon_size size)
{
	if (icon == nullptr || platform::icon_byte_count(size) == 0)
		return B_BAD_VALUE;
	platform::GenericIcon kind = platform::GenericIcon::kDocument;
	if (S_ISLNK(mode))
		kind = platform::GenericIcon::kLink;
	else if (S_ISDIR(mode))
		kind = platform::GenericIcon::kFolder;
	else if (S_ISREG(mode) && (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
		kind = platform::GenericIcon::kExecutable;
	return platform::icon_bytes_to_bitmap(platform::GenericIcons::Bits(kind, size),
		platform::icon_byte_count(size), size, icon);
}

status_t BNodeInfo::GetStat(struct stat* st) const
{
	if (fStatus != B_OK)
		return fStatus;
	return fNode->GetStat(st);
}

status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size size)
{
	BNode node(ref);
	BNodeInfo info(&node);
	if (info.InitCheck() != B_OK)
		return info.InitCheck();
	return info.GetTrackerIcon(icon, size);
}
