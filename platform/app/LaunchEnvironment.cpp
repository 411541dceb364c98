// Spawning programs with an inherited launch message; see LaunchEnvironment.h.
#include "LaunchEnvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <DataIO.h>
#include <FileDescriptor.h>
#include <Message.h>

extern char** environ;

namespace platform {

BMessage* take_launch_message()
{
	const char* value = getenv(kLaunchFDVariable);
	if (value == nullptr)
		return nullptr;
	char* end = nullptr;
	long number = strtol(value, &end, 10);
	unsetenv(kLaunchFDVariable);
	if (end == value || *end != '\0' || number < 3 || number > 1 << 20)
		return nullptr;
	int fd = (int)number;
	// Only an anonymous memory file we could have been given is accepted;
	// a stray number must not make us read a socket or a terminal.
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0
		|| (size_t)st.st_size > kMaxLaunchMessageSize) {
		return nullptr;
	}
	FileDescriptor owned(fd);  // ours from here: read once, then closed
	std::string bytes((size_t)st.st_size, '\0');
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t got = pread(fd, &bytes[done], bytes.size() - done, (off_t)done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		done += got;
	}
	owned.Reset();
	if (done != bytes.size())
		return nullptr;
	BMessage* message = new BMessage;
	BMemoryIO input(bytes.data(), bytes.size());
	if (message->Unflatten(&input) != B_OK) {
		delete message;
		return nullptr;
	}
	return message;
}

status_t spawn_program(const std::string& program, const std::vector<std::string>& arguments,
	const BMessage* message, bool searchPath, team_id* team)
{
	FileDescriptor memoryFD;
	FileDescriptor childFD;
	if (message != nullptr) {
		BMallocIO flat;
		status_t status = message->Flatten(&flat);
		if (status != B_OK)
			return status;
		memoryFD.Reset(memfd_create("launch-message", MFD_CLOEXEC));
		if (!memoryFD)
			return status_from_errno(errno);
		const char* data = static_cast<const char*>(flat.Buffer());
		size_t done = 0;
		while (done < flat.BufferLength()) {
			ssize_t written = write(memoryFD.Get(), data + done, flat.BufferLength() - done);
			if (written < 0 && errno == EINTR)
				continue;
			if (written < 0)
				return status_from_errno(errno);
			done += written;
		}
		// A number of our own for the child: the close-on-exec duplicate is
		// replaced in the child by dup2, which leaves it inheritable there
		// and nowhere else (other threads' spawns never see it).
		childFD.Reset(fcntl(memoryFD.Get(), F_DUPFD_CLOEXEC, 10));
		if (!childFD)
			return status_from_errno(errno);
	}

	std::vector<std::string> environment;
	std::string prefix = std::string(kLaunchFDVariable) + "=";
	for (char** entry = environ; entry != nullptr && *entry != nullptr; entry++) {
		if (strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
			environment.push_back(*entry);
	}
	if (childFD)
		environment.push_back(prefix + std::to_string(childFD.Get()));
	std::vector<char*> envp, argv;
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	std::vector<std::string> argumentsCopy = arguments;
	for (std::string& argument : argumentsCopy)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (childFD)
		posix_spawn_file_actions_adddup2(&actions, memoryFD.Get(), childFD.Get());
	// The child starts with a clean signal state whatever this process (a
	// file manager, a test) has blocked or ignored.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t none, defaults;
	sigemptyset(&none);
	sigemptyset(&defaults);
	for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
		sigaddset(&defaults, signal);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

	pid_t pid = -1;
	int error = searchPath
		? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
		: posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	memoryFD.Reset();
	childFD.Reset();
	if (error != 0)
		return error == ENOENT ? B_LAUNCH_FAILED_APP_NOT_FOUND : status_from_errno(error);

	std::thread([pid] {
		while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
		}
	}).detach();
	if (team != nullptr)
		*team = pid;
	return B_OK;
}

}  // namespace platform
