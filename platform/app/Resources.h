// A program's own resources, compiled into its executable from a .rdef text
// file by the resource compiler (platform/app/tools/rescomp.cpp, wired by
// cmake/Resources.cmake). The generated source defines one ResourceTable
// under a fixed C name; own_resources() finds it through a weak reference,
// so a program without resources links and simply has none.
#pragma once

#include <SupportDefs.h>

enum {
	B_APPV_DEVELOPMENT = 0,
	B_APPV_ALPHA = 1,
	B_APPV_BETA = 2,
	B_APPV_GAMMA = 3,
	B_APPV_GOLDEN_MASTER = 4,
	B_APPV_FINAL = 5,
};

struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

namespace platform {

// The layout the resource compiler emits. Icons are 8-bit indexes into the
// system colour map: 32x32 (1024 bytes) and 16x16 (256 bytes); NULL when
// absent.
struct ResourceTypeIcon {
	const char* type;
	const uint8* large;
	const uint8* mini;
};

struct ResourceTable {
	uint32 format;  // kResourceTableFormat
	const char* signature;
	uint32 flags;
	bool hasFlags;
	const char* fileType;
	bool hasVersion;
	uint32 major, middle, minor, variety, internal;
	const char* shortInfo;
	const char* longInfo;
	const char* const* supportedTypes;
	int32 supportedTypeCount;
	const uint8* largeIcon;
	const uint8* miniIcon;
	const ResourceTypeIcon* typeIcons;
	int32 typeIconCount;
};

constexpr uint32 kResourceTableFormat = 1;
constexpr size_t kLargeIconBytes = 32 * 32;
constexpr size_t kMiniIconBytes = 16 * 16;

class AppResources {
public:
	explicit AppResources(const ResourceTable* table) : fTable(table) {}

	const char* Signature() const { return fTable->signature; }
	// B_ENTRY_NOT_FOUND when the resources name no flags.
	status_t Flags(uint32* flags) const;
	const char* FileType() const { return fTable->fileType; }
	status_t Version(version_info* info) const;
	int32 CountSupportedTypes() const { return fTable->supportedTypeCount; }
	const char* SupportedTypeAt(int32 index) const;
	// kLargeIconBytes or kMiniIconBytes of colour indexes, or NULL.
	const uint8* Icon(bool large) const { return large ? fTable->largeIcon : fTable->miniIcon; }
	const uint8* IconForType(const char* type, bool large) const;
	int32 CountTypeIcons() const { return fTable->typeIconCount; }
	const ResourceTypeIcon* TypeIconAt(int32 index) const;

	const ResourceTable* Table() const { return fTable; }

private:
	const ResourceTable* fTable;
};

// The resources compiled into the running executable, or NULL when it has
// none.
const AppResources* own_resources();

}  // namespace platform
