// The device calls, on top of the mount table and the index registry.
#include <FsInfo.h>

#include <cerrno>

#include <sys/stat.h>

#include <EntryRef.h>
#include <Errors.h>

#include "IndexRegistry.h"
#include "MountTable.h"

using platform::IndexRegistry;
using platform::MountEntry;
using platform::MountTable;

int32 next_dev(int32* cookie)
{
	if (cookie == nullptr || *cookie < 0)
		return B_BAD_VALUE;
	std::vector<MountEntry> volumes;
	if (MountTable::CurrentVolumes(&volumes) != B_OK)
		return B_BAD_VALUE;
	if (static_cast<size_t>(*cookie) >= volumes.size())
		return B_BAD_VALUE;
	return volumes[static_cast<size_t>((*cookie)++)].Device();
}

status_t fs_stat_dev(int32 device, fs_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	MountEntry entry;
	status_t status = MountTable::FindVolume(device, &entry);
	if (status != B_OK)
		return status;
	return MountTable::FillInfo(entry, info);
}

int32 dev_for_path(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	struct stat node;
	if (stat(path, &node) != 0)
		return status_from_errno(errno);
	return device_id_from_linux(node.st_dev);
}

status_t fs_create_index(int32 device, const char* name, uint32 type, uint32 flags)
{
	return IndexRegistry::Shared().CreateIndex(device, name, type, flags);
}

status_t fs_remove_index(int32 device, const char* name)
{
	return IndexRegistry::Shared().RemoveIndex(device, name);
}

status_t fs_stat_index(int32 device, const char* name, index_info* info)
{
	return IndexRegistry::Shared().StatIndex(device, name, info);
}
