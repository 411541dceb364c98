// BVolumeRoster: iterates the mounted volumes and watches the mount table.
// StartWatching posts B_NODE_MONITOR messages to a messenger: "opcode"
// B_DEVICE_MOUNTED with int32 "new device", or B_DEVICE_UNMOUNTED with
// int32 "device". The watcher sleeps in poll() on /proc/self/mountinfo,
// which the kernel wakes on every mount change.
//
// Threads: a roster belongs to one thread (iteration and Start/Stop). The
// watcher thread it starts only reads the mount table and posts; it is
// stopped and joined by StopWatching and the destructor.
#pragma once

#include <memory>

#include <Messenger.h>
#include <SupportDefs.h>

class BVolume;

namespace platform {
class MountWatcher;
}

class BVolumeRoster {
public:
	BVolumeRoster();
	~BVolumeRoster();

	status_t GetNextVolume(BVolume* volume);
	void Rewind();
	// The volume that holds "/".
	status_t GetBootVolume(BVolume* volume);

	status_t StartWatching(BMessenger messenger = BMessenger());
	void StopWatching();
	BMessenger Messenger() const;

	BVolumeRoster(const BVolumeRoster&) = delete;
	BVolumeRoster& operator=(const BVolumeRoster&) = delete;

private:
	int32 fCookie;
	std::unique_ptr<platform::MountWatcher> fWatcher;
};
