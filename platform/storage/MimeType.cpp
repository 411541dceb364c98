#include "MimeType.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include <TypeDatabase.h>

#include "IconData.h"

using platform::TypeDatabase;

namespace {

const char* icon_property(icon_size size)
{
	return size == B_LARGE_ICON ? TypeDatabase::kLargeIcon
		: size == B_MINI_ICON ? TypeDatabase::kMiniIcon : nullptr;
}

// Properties every type may carry; Delete removes these.
const char* const kKnownProperties[] = {
	TypeDatabase::kLargeIcon, TypeDatabase::kMiniIcon, TypeDatabase::kPreferredApp,
	"installed",
};

}  // namespace

BMimeType::BMimeType()
	: fStatus(B_NO_INIT)
{
}

BMimeType::BMimeType(const char* type)
	: fStatus(B_NO_INIT)
{
	SetTo(type);
}

BMimeType::BMimeType(const BMimeType& other) = default;
BMimeType& BMimeType::operator=(const BMimeType& other) = default;
BMimeType::~BMimeType() = default;

status_t BMimeType::SetTo(const char* type)
{
	Unset();
	if (!IsValid(type))
		return fStatus = B_BAD_VALUE;
	fType = type;
	return fStatus = B_OK;
}

void BMimeType::Unset()
{
	fType.clear();
	fStatus = B_NO_INIT;
}

bool BMimeType::IsValid(const char* type)
{
	return type != nullptr && strlen(type) < static_cast<size_t>(B_MIME_TYPE_LENGTH)
		&& TypeDatabase::IsValidType(type);
}

bool BMimeType::IsSupertypeOnly() const
{
	return fStatus == B_OK && fType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (supertype == nullptr)
		return B_BAD_VALUE;
	size_t slash = fType.find('/');
	if (slash == std::string::npos)
		return B_BAD_VALUE;
	return supertype->SetTo(fType.substr(0, slash).c_str());
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size size) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* property = icon_property(size);
	if (property == nullptr || icon == nullptr)
		return B_BAD_VALUE;
	std::vector<uint8> bytes;
	status_t status = TypeDatabase::Read(fType.c_str(), property, &bytes);
	if (status != B_OK)
		return status;
	return platform::icon_bytes_to_bitmap(bytes.data(), bytes.size(), size, icon);
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size size)
{
	if (fStatus != B_OK)
		return fStatus;
	const char* property = icon_property(size);
	if (property == nullptr)
		return B_BAD_VALUE;
	if (icon == nullptr)
		return TypeDatabase::Remove(fType.c_str(), property);
	std::vector<uint8> bytes;
	status_t status = platform::icon_bytes_from_bitmap(icon, size, &bytes);
	if (status != B_OK)
		return status;
	return TypeDatabase::Write(fType.c_str(), property, bytes.data(), bytes.size());
}

status_t BMimeType::GetPreferredApp(char* signature, app_verb verb) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (signature == nullptr || verb != B_OPEN)
		return B_BAD_VALUE;
	std::vector<uint8> bytes;
	status_t status = TypeDatabase::Read(fType.c_str(), TypeDatabase::kPreferredApp, &bytes);
	if (status != B_OK)
		return status;
	// Stored without a terminator; a trailing NUL from another writer is
	// tolerated.
	while (!bytes.empty() && bytes.back() == '\0')
		bytes.pop_back();
	if (bytes.empty())
		return B_ENTRY_NOT_FOUND;
	if (bytes.size() >= static_cast<size_t>(B_MIME_TYPE_LENGTH))
		return B_BAD_DATA;
	memcpy(signature, bytes.data(), bytes.size());
	signature[bytes.size()] = '\0';
	return B_OK;
}

status_t BMimeType::SetPreferredApp(const char* signature, app_verb verb)
{
	if (fStatus != B_OK)
		return fStatus;
	if (verb != B_OPEN)
		return B_BAD_VALUE;
	if (signature == nullptr)
		return TypeDatabase::Remove(fType.c_str(), TypeDatabase::kPreferredApp);
	if (!IsValid(signature))
		return B_BAD_VALUE;
	return TypeDatabase::Write(fType.c_str(), TypeDatabase::kPreferredApp, signature,
		strlen(signature));
}

status_t BMimeType::GetIconForType(const char* type, BBitmap* icon, icon_size size) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (!IsValid(type) || icon == nullptr || platform::icon_byte_count(size) == 0)
		return B_BAD_VALUE;
	std::vector<uint8> bytes;
	status_t status = TypeDatabase::Read(fType.c_str(),
		TypeDatabase::IconForTypeProperty(type, size == B_LARGE_ICON).c_str(), &bytes);
	if (status != B_OK)
		return status;
	return platform::icon_bytes_to_bitmap(bytes.data(), bytes.size(), size, icon);
}

status_t BMimeType::SetIconForType(const char* type, const BBitmap* icon, icon_size size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (!IsValid(type) || platform::icon_byte_count(size) == 0)
		return B_BAD_VALUE;
	std::string property = TypeDatabase::IconForTypeProperty(type, size == B_LARGE_ICON);
	if (icon == nullptr)
		return TypeDatabase::Remove(fType.c_str(), property.c_str());
	std::vector<uint8> bytes;
	status_t status = platform::icon_bytes_from_bitmap(icon, size, &bytes);
	if (status != B_OK)
		return status;
	return TypeDatabase::Write(fType.c_str(), property.c_str(), bytes.data(), bytes.size());
}

bool BMimeType::IsInstalled() const
{
	if (fStatus != B_OK)
		return false;
	std::vector<uint8> bytes;
	for (const char* property : kKnownProperties) {
		if (TypeDatabase::Read(fType.c_str(), property, &bytes) == B_OK)
			return true;
	}
	return false;
}

status_t BMimeType::Install()
{
	if (fStatus != B_OK)
		return fStatus;
	return TypeDatabase::Write(fType.c_str(), "installed", "", 0);
}

status_t BMimeType::Delete()
{
	if (fStatus != B_OK)
		return fStatus;
	status_t result = B_ENTRY_NOT_FOUND;
	for (const char* property : kKnownProperties) {
		status_t status = TypeDatabase::Remove(fType.c_str(), property);
		if (status == B_OK)
			result = B_OK;
		else if (status != B_ENTRY_NOT_FOUND)
			return status;
	}
	return result;
}

bool BMimeType::operator==(const BMimeType& other) const
{
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return strcasecmp(fType.c_str(), other.fType.c_str()) == 0;
}

bool BMimeType::operator==(const char* type) const
{
	return fStatus == B_OK && type != nullptr && strcasecmp(fType.c_str(), type) == 0;
}
