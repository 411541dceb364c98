// The kernel raises POLLPRI (with POLLERR) on an open mountinfo file after
// every change of the mount namespace, so the watcher needs no timer.
#include "MountWatcher.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <NodeMonitor.h>

#include "MountTable.h"

namespace platform {

MountWatcher::MountWatcher(const BMessenger& target)
	: fTarget(target)
{
}

MountWatcher::~MountWatcher()
{
	Stop();
}

std::vector<MountWatcher::Seen> MountWatcher::Snapshot()
{
	std::vector<MountEntry> volumes;
	std::vector<Seen> seen;
	if (MountTable::CurrentVolumes(&volumes) == B_OK) {
		for (const MountEntry& entry : volumes)
			seen.push_back(Seen{entry.Device(), entry.mountId});
	}
	return seen;
}

status_t MountWatcher::Start()
{
	if (fThread.joinable())
		return B_OK;
	if (!fTarget.IsValid())
		return B_BAD_VALUE;
	fMountFd.Reset(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
	if (!fMountFd)
		return status_from_errno(errno);
	fWakeFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
	if (!fWakeFd) {
		status_t status = status_from_errno(errno);
		fMountFd.Reset();
		return status;
	}
	// Taken after opening the file: a change from here on raises POLLPRI,
	// so none falls between the snapshot and the first poll.
	fKnown = Snapshot();
	try {
		fThread = std::thread(&MountWatcher::Run, this);
	} catch (const std::system_error&) {
		fMountFd.Reset();
		fWakeFd.Reset();
		return B_NO_MEMORY;
	}
	return B_OK;
}

void MountWatcher::Stop()
{
	if (fThread.joinable()) {
		uint64_t one = 1;
		ssize_t ignored = write(fWakeFd.Get(), &one, sizeof(one));
		(void)ignored;
		fThread.join();
	}
	fMountFd.Reset();
	fWakeFd.Reset();
}

void MountWatcher::Run()
{
	for (;;) {
		struct pollfd watched[2] = {{fMountFd.Get(), POLLPRI, 0}, {fWakeFd.Get(), POLLIN, 0}};
		int ready = poll(watched, 2, -1);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (watched[1].revents != 0)
			return;
		if (watched[0].revents == 0)
			continue;
		std::vector<Seen> now = Snapshot();
		for (const Seen& old : fKnown) {
			if (std::find(now.begin(), now.end(), old) == now.end()) {
				BMessage notice(B_NODE_MONITOR);
				notice.AddInt32("opcode", B_DEVICE_UNMOUNTED);
				notice.AddInt32("device", old.device);
				fTarget.SendMessage(&notice);
			}
		}
		for (const Seen& fresh : now) {
			if (std::find(fKnown.begin(), fKnown.end(), fresh) == fKnown.end()) {
				BMessage notice(B_NODE_MONITOR);
				notice.AddInt32("opcode", B_DEVICE_MOUNTED);
				notice.AddInt32("new device", fresh.device);
				fTarget.SendMessage(&notice);
			}
		}
		fKnown.swap(now);
	}
}

}  // namespace platform
