// The kernel's mount table (/proc/self/mountinfo) seen as the platform's
// volumes: which mounts are volumes, one per file system, and a cached copy
// that is re-read only when the kernel says the table changed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <FsInfo.h>
#include <SupportDefs.h>

namespace platform {

struct MountEntry {
	int32 mountId = -1;
	int32 parentId = -1;
	uint32 major = 0;
	uint32 minor = 0;
	std::string root;          // the directory of the file system mounted here
	std::string mountPoint;
	std::string mountOptions;  // per-mount options ("rw,nosuid,...")
	std::string fsType;
	std::string source;
	std::string superOptions;

	int32 Device() const;
	bool ReadOnly() const;
};

class MountTable {
public:
	// Parses mountinfo text; malformed lines are skipped.
	static std::vector<MountEntry> Parse(const std::string& text);
	// A mount users keep files on: not a kernel pseudo file system, not a
	// runtime mount under /proc, /sys, /dev or /run.
	static bool IsVolume(const MountEntry& entry);
	// The volumes of a table in its order, one per device: the first mount
	// of the file system's own root, else its first mount.
	static std::vector<MountEntry> Volumes(const std::vector<MountEntry>& all);

	// The current volumes, re-read when the kernel reports a change.
	static status_t CurrentVolumes(std::vector<MountEntry>* volumes);
	static status_t FindVolume(int32 device, MountEntry* entry);
	// Fills fs_info for a volume (statvfs, root probe, name).
	static status_t FillInfo(const MountEntry& entry, fs_info* info);
	// Whether the file system takes user extended attributes, probed on
	// the mount's root and cached per mount.
	static bool HasUserAttributes(const MountEntry& entry);
	// The name a user sees: the file-system label where one is published
	// under /dev/disk/by-label, the host name for "/", else the mount
	// point's last component.
	static std::string VolumeName(const MountEntry& entry);
};

}  // namespace platform
