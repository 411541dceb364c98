// Access to the resource table compiled into the executable.
#include "Resources.h"

#include <cstring>

// Defined by the source the resource compiler generates. Weak, so that a
// program (or a test) without resources still links; the address is then
// null. The generated object is linked into the executable itself (not an
// archive), so the linker never drops it.
extern "C" __attribute__((weak)) const platform::ResourceTable huemark_resource_table;

namespace platform {

status_t AppResources::Flags(uint32* flags) const
{
	if (!fTable->hasFlags)
		return B_ENTRY_NOT_FOUND;
	*flags = fTable->flags;
	return B_OK;
}

status_t AppResources::Version(version_info* info) const
{
	if (!fTable->hasVersion)
		return B_ENTRY_NOT_FOUND;
	memset(info, 0, sizeof(*info));
	info->major = fTable->major;
	info->middle = fTable->middle;
	info->minor = fTable->minor;
	info->variety = fTable->variety;
	info->internal = fTable->internal;
	if (fTable->shortInfo != nullptr)
		strncpy(info->short_info, fTable->shortInfo, sizeof(info->short_info) - 1);
	if (fTable->longInfo != nullptr)
		strncpy(info->long_info, fTable->longInfo, sizeof(info->long_info) - 1);
	return B_OK;
}

const char* AppResources::SupportedTypeAt(int32 index) const
{
	if (index < 0 || index >= fTable->supportedTypeCount)
		return nullptr;
	return fTable->supportedTypes[index];
}

const uint8* AppResources::IconForType(const char* type, bool large) const
{
	if (type == nullptr)
		return nullptr;
	for (int32 i = 0; i < fTable->typeIconCount; i++) {
		const ResourceTypeIcon& icon = fTable->typeIcons[i];
		if (strcasecmp(icon.type, type) == 0)
			return large ? icon.large : icon.mini;
	}
	return nullptr;
}

const ResourceTypeIcon* AppResources::TypeIconAt(int32 index) const
{
	if (index < 0 || index >= fTable->typeIconCount)
		return nullptr;
	return &fTable->typeIcons[index];
}

const AppResources* own_resources()
{
	static const AppResources* resources = [] () -> const AppResources* {
		const ResourceTable* table = &huemark_resource_table;
		if (table == nullptr || table->format != kResourceTableFormat)
			return nullptr;
		return new AppResources(table);
	}();
	return resources;
}

}  // namespace platform
