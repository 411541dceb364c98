// BVolume: one mounted volume, found by its device id. The answers come from
// the mount table and a probe of the volume's root (see fs_stat_dev).
#pragma once

#include <FsInfo.h>
#include <SupportDefs.h>

class BDirectory;

class BVolume {
public:
	BVolume();
	explicit BVolume(int32 device);
	BVolume(const BVolume& other);
	BVolume& operator=(const BVolume& other);
	~BVolume();

	status_t SetTo(int32 device);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	int32 Device() const { return fDevice; }
	// `name` must hold B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	status_t GetRootDirectory(BDirectory* directory) const;
	// The mount point, or NULL when the volume is not set.
	const char* MountPoint() const;

	off_t Capacity() const;
	off_t FreeBytes() const;

	bool KnowsAttr() const;    // the file system takes user attributes
	bool KnowsQuery() const;   // attributes, and the platform keeps its indexes
	bool KnowsMime() const;    // types are kept in attributes, as attributes are
	bool IsReadOnly() const;
	bool IsPersistent() const;

	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const { return !(*this == other); }

private:
	int32 fDevice;
	status_t fStatus;
	fs_info fInfo;
};
