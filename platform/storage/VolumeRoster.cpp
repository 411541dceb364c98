// Iteration follows next_dev's order; watching is delegated to one
// MountWatcher thread per roster.
#include <VolumeRoster.h>

#include <FsInfo.h>
#include <Errors.h>
#include <Volume.h>

#include "MountWatcher.h"

BVolumeRoster::BVolumeRoster()
	: fCookie(0)
{
}

BVolumeRoster::~BVolumeRoster()
{
	StopWatching();
}

status_t BVolumeRoster::GetNextVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	for (;;) {
		int32 device = next_dev(&fCookie);
		if (device < 0)
			return device;
		// A volume unmounted since next_dev read the table is skipped.
		if (volume->SetTo(device) == B_OK)
			return B_OK;
	}
}

void BVolumeRoster::Rewind()
{
	fCookie = 0;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	int32 device = dev_for_path("/");
	if (device < 0)
		return device;
	return volume->SetTo(device);
}

status_t BVolumeRoster::StartWatching(BMessenger messenger)
{
	StopWatching();
	if (!messenger.IsValid())
		return B_BAD_VALUE;
	auto watcher = std::make_unique<platform::MountWatcher>(messenger);
	status_t status = watcher->Start();
	if (status != B_OK)
		return status;
	fWatcher = std::move(watcher);
	return B_OK;
}

void BVolumeRoster::StopWatching()
{
	if (fWatcher) {
		fWatcher->Stop();
		fWatcher.reset();
	}
}

BMessenger BVolumeRoster::Messenger() const
{
	return fWatcher ? fWatcher->Target() : BMessenger();
}
