// File-system calls on devices: the mounted volumes (next_dev, fs_stat_dev)
// and their attribute indexes (fs_create_index, fs_remove_index,
// fs_stat_index). A device id is the compact int32 of device_id_from_linux,
// the same number every entry_ref on that volume carries.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <StorageDefs.h>
#include <SupportDefs.h>

enum : int32 {
	B_OS_NAME_LENGTH = 32,
	B_DEV_NAME_LENGTH = 128,
};

// fs_info::flags
enum : uint32 {
	B_FS_IS_READONLY = 0x00000001,
	B_FS_IS_REMOVABLE = 0x00000002,
	B_FS_IS_PERSISTENT = 0x00000004,
	B_FS_IS_SHARED = 0x00000008,
	B_FS_HAS_MIME = 0x00010000,
	B_FS_HAS_ATTR = 0x00020000,
	B_FS_HAS_QUERY = 0x00040000,
};

struct fs_info {
	int32 dev;               // device id (device_id_from_linux of st_dev)
	int64 root;              // inode of the volume's root directory
	uint32 flags;            // B_FS_* above
	int64 block_size;
	int64 io_size;
	int64 total_blocks;
	int64 free_blocks;
	int64 total_nodes;
	int64 free_nodes;
	char device_name[B_DEV_NAME_LENGTH];      // mount source, e.g. "/dev/sda1"
	char volume_name[B_FILE_NAME_LENGTH];     // label, or a name from the mount point
	char fsh_name[B_OS_NAME_LENGTH];          // file system type, e.g. "ext4"
	char mount_point[B_PATH_NAME_LENGTH];     // where the volume is mounted
};

struct index_info {
	uint32 type;             // type code of the indexed values
	int64 size;              // bytes of values the index holds
	time_t modification_time;
	time_t creation_time;
	uid_t uid;
	gid_t gid;
};

// The next volume after *cookie (start with 0). Returns its device id, or a
// negative status (B_BAD_VALUE) when there are no more, so that
// `while ((dev = next_dev(&cookie)) >= 0)` ends.
int32 next_dev(int32* cookie);

// B_OK with `info` filled, or B_DEVICE_NOT_FOUND when no volume has that id.
status_t fs_stat_dev(int32 device, fs_info* info);

// The device id of the volume holding `path`, or a negative status.
int32 dev_for_path(const char* path);

// Attribute indexes. An index holds only values written through the
// platform after it was created. Creating one that exists gives
// B_FILE_EXISTS; on a read-only volume B_READ_ONLY_DEVICE, on one without
// user attributes B_NOT_SUPPORTED; a missing index B_ENTRY_NOT_FOUND.
status_t fs_create_index(int32 device, const char* name, uint32 type, uint32 flags);
status_t fs_remove_index(int32 device, const char* name);
status_t fs_stat_index(int32 device, const char* name, index_info* info);
