// The per-user meeting point of a single-launch application: a lock file
// that only the running instance holds (flock, released by the kernel when
// the process ends) and a Unix-domain socket beside it on which the running
// instance accepts the messages later starts hand over. Both live in the
// user's runtime directory ($XDG_RUNTIME_DIR/huemark-platform, or a private
// directory under /tmp created 0700 and checked to be the user's own).
//
// Wire format of one hand-over: the four bytes "HMLM", the flattened size as
// a little-endian uint32 (at most kMaxMessageSize), the flattened message;
// the receiver answers one byte 'K' once the message is queued.
//
// Several senders are read at once (a poll over the listening socket and
// every connection being read, each with its own buffer), so one that sends
// slowly, or connects and says nothing, never delays the others.
//
// Threads: one LaunchChannel belongs to its application. Claim and Close on
// the application's thread; Receive on the listener thread (which alone
// touches the connections being read); Close shuts the
// socket down, which ends a Receive waiting in accept(). The static calls
// may be made from any thread.
#pragma once

#include <atomic>

#include <string>
#include <vector>

#include <FileDescriptor.h>

#include <SupportDefs.h>

class BMessage;

namespace platform {

class LaunchChannel {
public:
	static constexpr size_t kMaxMessageSize = 16 * 1024 * 1024;

	LaunchChannel() = default;
	~LaunchChannel();
	LaunchChannel(const LaunchChannel&) = delete;
	LaunchChannel& operator=(const LaunchChannel&) = delete;

	// B_OK: this process is now the instance of `signature` and listens.
	// B_ALREADY_RUNNING: another process holds the lock.
	status_t Claim(const char* signature);
	// Waits for the next hand-over and gives its message. B_CANCELED once
	// StopListening() was called; other errors concern one connection only.
	status_t Receive(BMessage* message);
	// Wakes a thread blocked in Receive and makes it return B_CANCELED; the
	// descriptors stay open, so that thread never uses a closed (or reused)
	// descriptor. Any thread.
	void StopListening();
	// Closes the descriptors; only once no thread is in Receive any more.
	void Close();

	// Hands `message` to the running instance. B_OK once it is queued there
	// (*team: its process id); B_ENTRY_NOT_FOUND when no instance runs.
	static status_t HandOver(const char* signature, const BMessage& message, team_id* team);
	static bool IsRunning(const char* signature);

	// The runtime directory, created when missing.
	static status_t RuntimeDirectory(std::string* path);
	// A file name for the signature that cannot leave the directory.
	static std::string FileStem(const char* signature);

	// Connections being read at once; more wait in the listen backlog.
	static constexpr size_t kMaxPendingConnections = 32;

private:
	// One sender's hand-over as it arrives: header and body gather in `data`
	// until `expected` bytes are there. A sender silent for the I/O timeout
	// is dropped; one that keeps sending is waited for.
	struct PendingHandOver {
		FileDescriptor fd;
		std::vector<char> data;
		size_t expected = 8;
		bigtime_t deadline = 0;
		bool complete = false;
	};

	// The next connection from the backlog (B_CANCELED once stopped).
	status_t AcceptOne();
	// Unflattens a whole hand-over into `message` and acknowledges it.
	static status_t Deliver(PendingHandOver& pending, BMessage* message);
	// Reads what is there without waiting; an error ends the connection.
	status_t ReadSome(PendingHandOver* pending, bigtime_t now);
	static status_t Paths(const char* signature, std::string* lockPath, std::string* socketPath);

	FileDescriptor fLockFD;
	FileDescriptor fListenFD;  // set by Claim, closed by Close; never changed while Receive runs
	std::atomic<bool> fStopping{false};
	std::vector<PendingHandOver> fPending;  // the listener thread's own
	std::string fSocketPath;
};

}  // namespace platform
