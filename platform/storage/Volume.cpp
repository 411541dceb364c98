// BVolume keeps the fs_info it was set to; the answers are those of the
// mount at that time.
#include <Volume.h>

#include <cstring>

#include <Directory.h>
#include <Errors.h>

BVolume::BVolume()
	: fDevice(-1), fStatus(B_NO_INIT), fInfo()
{
}

BVolume::BVolume(int32 device)
	: BVolume()
{
	SetTo(device);
}

BVolume::BVolume(const BVolume& other) = default;
BVolume& BVolume::operator=(const BVolume& other) = default;
BVolume::~BVolume() = default;

status_t BVolume::SetTo(int32 device)
{
	Unset();
	fStatus = fs_stat_dev(device, &fInfo);
	if (fStatus == B_OK)
		fDevice = device;
	return fStatus;
}

void BVolume::Unset()
{
	fDevice = -1;
	fStatus = B_NO_INIT;
	memset(&fInfo, 0, sizeof(fInfo));
}

status_t BVolume::GetName(char* name) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr)
		return B_BAD_VALUE;
	size_t length = strnlen(fInfo.volume_name, B_FILE_NAME_LENGTH - 1);
	memcpy(name, fInfo.volume_name, length);
	name[length] = '\0';
	return B_OK;
}

status_t BVolume::GetRootDirectory(BDirectory* directory) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (directory == nullptr)
		return B_BAD_VALUE;
	return directory->SetTo(fInfo.mount_point);
}

const char* BVolume::MountPoint() const
{
	return fStatus == B_OK ? fInfo.mount_point : nullptr;
}

off_t BVolume::Capacity() const
{
	return fStatus == B_OK ? fInfo.total_blocks * fInfo.block_size : fStatus;
}

off_t BVolume::FreeBytes() const
{
	return fStatus == B_OK ? fInfo.free_blocks * fInfo.block_size : fStatus;
}

bool BVolume::KnowsAttr() const
{
	return fStatus == B_OK && (fInfo.flags & B_FS_HAS_ATTR) != 0;
}

bool BVolume::KnowsQuery() const
{
	return fStatus == B_OK && (fInfo.flags & B_FS_HAS_QUERY) != 0;
}

bool BVolume::KnowsMime() const
{
	return fStatus == B_OK && (fInfo.flags & B_FS_HAS_MIME) != 0;
}

bool BVolume::IsReadOnly() const
{
	return fStatus == B_OK && (fInfo.flags & B_FS_IS_READONLY) != 0;
}

bool BVolume::IsPersistent() const
{
	return fStatus == B_OK && (fInfo.flags & B_FS_IS_PERSISTENT) != 0;
}

bool BVolume::operator==(const BVolume& other) const
{
	return fDevice == other.fDevice && fStatus == other.fStatus;
}
