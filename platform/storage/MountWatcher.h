// Internal: a thread that sleeps in poll() on /proc/self/mountinfo and posts
// B_NODE_MONITOR messages for every volume that appears or goes.
//
// Threads: made, started and stopped by its owner (BVolumeRoster) on one
// thread. The watcher thread reads the mount table and posts through its
// own copy of the messenger; Stop() wakes it through an eventfd and joins.
#pragma once

#include <thread>
#include <vector>

#include <FileDescriptor.h>
#include <Messenger.h>
#include <SupportDefs.h>

namespace platform {

class MountWatcher {
public:
	explicit MountWatcher(const BMessenger& target);
	~MountWatcher();

	status_t Start();
	void Stop();
	const BMessenger& Target() const { return fTarget; }

	MountWatcher(const MountWatcher&) = delete;
	MountWatcher& operator=(const MountWatcher&) = delete;

private:
	struct Seen {
		int32 device;
		int32 mountId;
		bool operator==(const Seen& other) const
		{
			return device == other.device && mountId == other.mountId;
		}
	};

	void Run();
	std::vector<Seen> Snapshot();

	BMessenger fTarget;
	platform::FileDescriptor fMountFd;
	platform::FileDescriptor fWakeFd;
	std::vector<Seen> fKnown;  // touched by the watcher thread only once started
	std::thread fThread;
};

}  // namespace platform
