// Lock file and local socket of single-launch applications; see
// LaunchChannel.h.
#include "LaunchChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <DataIO.h>
#include <FileDescriptor.h>
#include <Message.h>
#include <OS.h>
#include <XdgDirectories.h>

namespace platform {

namespace {

constexpr char kMagic[4] = {'H', 'M', 'L', 'M'};
constexpr int kIOTimeoutSeconds = 5;

status_t ensure_private_directory(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return status_from_errno(errno);
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return status_from_errno(errno);
	// Someone else's directory (or a planted link) must never receive our
	// lock and socket.
	if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
		return B_PERMISSION_DENIED;
	return B_OK;
}

void set_timeouts(int fd)
{
	struct timeval timeout = {kIOTimeoutSeconds, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

status_t write_all(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		bytes += written;
		size -= written;
	}
	return B_OK;
}

status_t read_all(int fd, void* data, size_t size)
{
	char* bytes = static_cast<char*>(data);
	while (size > 0) {
		ssize_t got = recv(fd, bytes, size, 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (got == 0)
			return B_ERROR;
		bytes += got;
		size -= got;
	}
	return B_OK;
}

status_t socket_address(const std::string& path, sockaddr_un* address)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path))
		return B_NAME_TOO_LONG;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return B_OK;
}

bool peer_is_same_user(int fd, pid_t* pid)
{
	struct ucred credentials;
	socklen_t length = sizeof(credentials);
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return false;
	if (pid != nullptr)
		*pid = credentials.pid;
	return credentials.uid == getuid();
}

}  // namespace

LaunchChannel::~LaunchChannel()
{
	Close();
}

status_t LaunchChannel::RuntimeDirectory(std::string* path)
{
	std::string runtime;
	if (xdg_directory(XdgDirectory::kRuntime, &runtime) == B_OK) {
		std::string candidate = runtime + "/huemark-platform";
		if (ensure_private_directory(runtime) == B_OK && ensure_private_directory(candidate) == B_OK) {
			*path = candidate;
			return B_OK;
		}
	}
	std::string fallback = "/tmp/huemark-platform-" + std::to_string(getuid());
	status_t status = ensure_private_directory(fallback);
	if (status == B_OK)
		*path = fallback;
	return status;
}

std::string LaunchChannel::FileStem(const char* signature)
{
	std::string stem;
	for (const char* c = signature; *c != '\0'; c++) {
		unsigned char u = (unsigned char)tolower((unsigned char)*c);
		stem += isalnum(u) || u == '.' || u == '-' ? (char)u : '_';
	}
	// Keeps the socket path well inside sun_path's 108 bytes; the hash keeps
	// long signatures apart.
	if (stem.size() > 48) {
		char hash[20];
		snprintf(hash, sizeof(hash), "%016zx", std::hash<std::string>()(signature));
		stem = stem.substr(0, 30) + "-" + hash;
	}
	return stem;
}

status_t LaunchChannel::Paths(const char* signature, std::string* lockPath, std::string* socketPath)
{
	if (signature == nullptr || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string directory;
	status_t status = RuntimeDirectory(&directory);
	if (status != B_OK)
		return status;
	std::string stem = directory + "/" + FileStem(signature);
	*lockPath = stem + ".lock";
	*socketPath = stem + ".sock";
	return B_OK;
}

status_t LaunchChannel::Claim(const char* signature)
{
	std::string lockPath;
	status_t status = Paths(signature, &lockPath, &fSocketPath);
	if (status != B_OK)
		return status;
	FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
	if (!lock)
		return status_from_errno(errno);
	if (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
		return errno == EWOULDBLOCK ? B_ALREADY_RUNNING : status_from_errno(errno);
	sockaddr_un address;
	status = socket_address(fSocketPath, &address);
	if (status != B_OK)
		return status;
	FileDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	if (!listener)
		return status_from_errno(errno);
	// A socket left by an instance that died; we hold the lock, so nobody
	// else can be listening on it.
	unlink(fSocketPath.c_str());
	if (bind(listener.Get(), (sockaddr*)&address, sizeof(address)) != 0
		|| listen(listener.Get(), 16) != 0)
		return status_from_errno(errno);
	fLockFD = std::move(lock);
	fListenFD = std::move(listener);
	return B_OK;
}

status_t LaunchChannel::Receive(BMessage* message)
{
	for (;;) {
		if (!fListenFD || fStopping.load())
			return B_CANCELED;
		// Messages that came whole in an earlier turn go first.
		for (size_t i = 0; i < fPending.size(); i++) {
			if (!fPending[i].complete)
				continue;
			status_t status = Deliver(fPending[i], message);
			fPending.erase(fPending.begin() + (ptrdiff_t)i);
			if (status == B_OK)
				return B_OK;
			i--;
		}
		// Everyone in one poll: a sender that is slow (or silent) holds only
		// its own buffer, never the hand-overs of the others.
		bigtime_t now = system_time();
		std::vector<pollfd> polled;
		bool accepting = fPending.size() < kMaxPendingConnections;
		if (accepting)
			polled.push_back({fListenFD.Get(), POLLIN, 0});
		bigtime_t nearest = B_INFINITE_TIMEOUT;
		for (const PendingHandOver& pending : fPending) {
			polled.push_back({pending.fd.Get(), POLLIN, 0});
			nearest = std::min(nearest, pending.deadline);
		}
		int timeout = -1;
		if (nearest != B_INFINITE_TIMEOUT)
			timeout = (int)std::max<bigtime_t>(0, (nearest - now + 999) / 1000);
		int ready = poll(polled.data(), polled.size(), timeout);
		if (ready < 0 && errno != EINTR)
			return B_CANCELED;
		if (fStopping.load())
			return B_CANCELED;

		size_t first = accepting ? 1 : 0;
		// Read whatever arrived; hand back the first message that is whole.
		// The others keep their bytes for the next call.
		bool delivered = false;
		now = system_time();
		std::vector<PendingHandOver> kept;
		kept.reserve(fPending.size());
		for (size_t i = 0; i < fPending.size(); i++) {
			PendingHandOver& pending = fPending[i];
			short events = polled[first + i].revents;
			status_t status = B_OK;
			if (events != 0)
				status = ReadSome(&pending, now);
			if (status == B_OK && pending.complete && !delivered) {
				delivered = Deliver(pending, message) == B_OK;
				continue;  // done with this one, delivered or not
			}
			if (status != B_OK || (!pending.complete && now > pending.deadline))
				continue;  // broken, refused or idle too long: closed here
			kept.push_back(std::move(pending));
		}
		fPending = std::move(kept);
		// New senders join only now, after the polled ones were read; a
		// waiting one is still there on the next turn when this one returns.
		if (accepting && polled[0].revents != 0 && !delivered) {
			status_t status = AcceptOne();
			if (status == B_CANCELED)
				return status;
		}
		if (delivered)
			return B_OK;
	}
}

status_t LaunchChannel::AcceptOne()
{
	FileDescriptor fd(accept4(fListenFD.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
	if (!fd) {
		if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK)
			return fStopping.load() ? B_CANCELED : B_OK;
		// shutdown() of the listening socket by StopListening() ends up here.
		return B_CANCELED;
	}
	if (fStopping.load())
		return B_CANCELED;
	if (!peer_is_same_user(fd.Get(), nullptr))
		return B_OK;
	PendingHandOver pending;
	pending.fd = std::move(fd);
	pending.deadline = system_time() + kIOTimeoutSeconds * 1000000LL;
	fPending.push_back(std::move(pending));
	return B_OK;
}

status_t LaunchChannel::Deliver(PendingHandOver& pending, BMessage* message)
{
	BMemoryIO input(pending.data.data() + 8, pending.data.size() - 8);
	status_t status = message->Unflatten(&input);
	// One byte into the socket's empty buffer: never waits, even on a
	// non-blocking socket whose peer reads nothing.
	if (status == B_OK)
		write_all(pending.fd.Get(), "K", 1);
	return status;
}

status_t LaunchChannel::ReadSome(PendingHandOver* pending, bigtime_t now)
{
	char buffer[65536];
	for (;;) {
		size_t wanted = pending->expected - pending->data.size();
		if (wanted == 0)
			break;
		ssize_t got = recv(pending->fd.Get(), buffer, std::min(wanted, sizeof(buffer)), 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_OK;
			return status_from_errno(errno);
		}
		if (got == 0)
			return B_ERROR;  // the sender gave up before the end
		pending->data.insert(pending->data.end(), buffer, buffer + got);
		// Silence, not slowness, ends a connection: progress buys time.
		pending->deadline = now + kIOTimeoutSeconds * 1000000LL;
		if (pending->data.size() == 8 && pending->expected == 8) {
			const char* header = pending->data.data();
			uint32 size = (uint32)(uint8)header[4] | (uint32)(uint8)header[5] << 8
				| (uint32)(uint8)header[6] << 16 | (uint32)(uint8)header[7] << 24;
			if (memcmp(header, kMagic, 4) != 0 || size == 0 || size > kMaxMessageSize)
				return B_BAD_DATA;
			pending->expected = 8 + (size_t)size;
		}
	}
	pending->complete = true;
	return B_OK;
}

void LaunchChannel::StopListening()
{
	if (fStopping.exchange(true) || !fListenFD)
		return;
	unlink(fSocketPath.c_str());
	shutdown(fListenFD.Get(), SHUT_RDWR);
}

void LaunchChannel::Close()
{
	StopListening();
	fPending.clear();
	fListenFD.Reset();
	fLockFD.Reset();
}

status_t LaunchChannel::HandOver(const char* signature, const BMessage& message, team_id* team)
{
	std::string lockPath, socketPath;
	status_t status = Paths(signature, &lockPath, &socketPath);
	if (status != B_OK)
		return status;
	ssize_t size = message.FlattenedSize();
	if (size <= 0 || (size_t)size > kMaxMessageSize)
		return B_BAD_VALUE;
	std::vector<char> packet(8 + size);
	memcpy(packet.data(), kMagic, 4);
	for (int i = 0; i < 4; i++)
		packet[4 + i] = (char)((uint32)size >> (8 * i));
	status = message.Flatten(packet.data() + 8, size);
	if (status != B_OK)
		return status;
	sockaddr_un address;
	status = socket_address(socketPath, &address);
	if (status != B_OK)
		return status;

	// The running instance may hold the lock but not listen yet; retry for
	// a while as long as somebody holds the lock.
	bigtime_t deadline = system_time() + kIOTimeoutSeconds * 1000000LL;
	for (;;) {
		FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
		if (!fd)
			return status_from_errno(errno);
		if (connect(fd.Get(), (sockaddr*)&address, sizeof(address)) == 0) {
			pid_t peer = -1;
			if (!peer_is_same_user(fd.Get(), &peer))
				return B_PERMISSION_DENIED;
			set_timeouts(fd.Get());
			status = write_all(fd.Get(), packet.data(), packet.size());
			char ack = 0;
			if (status == B_OK)
				status = read_all(fd.Get(), &ack, 1);
			if (status == B_OK && ack != 'K')
				status = B_BAD_REPLY;
			if (status == B_OK && team != nullptr)
				*team = peer;
			return status;
		}
		int error = errno;
		fd.Reset();
		if (error != ENOENT && error != ECONNREFUSED)
			return status_from_errno(error);
		if (!IsRunning(signature))
			return B_ENTRY_NOT_FOUND;
		if (system_time() > deadline)
			return B_TIMED_OUT;
		snooze(10000);
	}
}

bool LaunchChannel::IsRunning(const char* signature)
{
	std::string lockPath, socketPath;
	if (Paths(signature, &lockPath, &socketPath) != B_OK)
		return false;
	FileDescriptor fd(open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
	if (!fd)
		return false;
	return flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace platform
