#include "TestEnvironment.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HUEMARK_BINARY_DIR
#define HUEMARK_BINARY_DIR "."
#endif
#ifndef HUEMARK_SOURCE_DIR
#define HUEMARK_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;

namespace test {

namespace {

struct Sandbox {
	std::string root;
	pid_t owner;

	Sandbox()
	{
		const char* base = getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/huemark-test-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			perror("mkdtemp");
			abort();
		}
		root = pattern;
		owner = getpid();
		for (const char* sub : {"home", "config", "data", "cache", "state", "runtime"})
			fs::create_directories(root + "/" + sub);
		fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
		setenv("HOME", (root + "/home").c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
		setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
		setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
		setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
		// The user's session bus would reach the user's own services (the
		// file managers' metadata among them); tests that need a bus start
		// their own (PrivateSessionBus.h).
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		// A desktop's scale would change every window's pixels; tests that
		// want a scale set it themselves.
		for (const char* scale : {"HUEMARK_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR"})
			unsetenv(scale);
	}

	~Sandbox()
	{
		// Children forked by a test inherit this object; only the creator cleans.
		if (getpid() == owner && getenv("HUEMARK_KEEP_SANDBOX") == nullptr) {
			std::error_code ignored;
			fs::remove_all(root, ignored);
		}
	}
};

std::atomic<int> sTempCounter{0};

}  // namespace

const std::string& sandbox_root()
{
	static Sandbox sandbox;
	return sandbox.root;
}

TempDir::TempDir()
{
	fPath = sandbox_root() + "/tmp" + std::to_string(sTempCounter++);
	fs::create_directories(fPath);
}

TempDir::~TempDir()
{
	std::error_code ignored;
	fs::remove_all(fPath, ignored);
}

// One watchdog thread per Watchdog object; it waits on a condition variable
// so that cancelling is immediate.
struct Watchdog::State {
	std::mutex lock;
	std::condition_variable wake;
	bool cancelled = false;
	std::thread thread;
};

Watchdog::Watchdog(int seconds, const char* what)
{
	auto* state = new State;
	std::string label = what;
	state->thread = std::thread([state, seconds, label] {
		std::unique_lock<std::mutex> guard(state->lock);
		if (!state->wake.wait_for(guard, std::chrono::seconds(seconds), [state] { return state->cancelled; })) {
			fprintf(stderr, "watchdog: %s still running after %d s, aborting\n", label.c_str(), seconds);
			fflush(stderr);
			_exit(99);
		}
	});
	fState = state;
}

Watchdog::~Watchdog()
{
	State* state = fState;
	{
		std::lock_guard<std::mutex> guard(state->lock);
		state->cancelled = true;
	}
	state->wake.notify_all();
	state->thread.join();
	delete state;
}

bool running_as_root()
{
	return geteuid() == 0;
}

int run_without_read_permission(const std::function<int(const std::string& folder)>& body)
{
	char pattern[] = "/tmp/huemark-unreadable-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return -1;
	std::string folder = pattern;
	int result = -1;
	if (!running_as_root()) {
		result = body(folder);
	} else if (chown(folder.c_str(), 65534, 65534) == 0) {
		fflush(nullptr);
		pid_t child = fork();
		if (child == 0) {
			if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
				_exit(255);
			_exit(body(folder) & 0xff);
		}
		int status = 0;
		if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
			&& WEXITSTATUS(status) != 255)
			result = WEXITSTATUS(status);
	}
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return result;
}

std::string binary_path(const std::string& relative)
{
	return std::string(HUEMARK_BINARY_DIR) + "/" + relative;
}

std::string source_path(const std::string& relative)
{
	return std::string(HUEMARK_SOURCE_DIR) + "/" + relative;
}

bool write_file(const std::string& path, const std::string& contents)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << contents;
	return static_cast<bool>(out);
}

std::string command_output(const std::string& command, int* exitCode)
{
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr) {
		if (exitCode != nullptr)
			*exitCode = -1;
		return output;
	}
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, got);
	int status = pclose(pipe);
	if (exitCode != nullptr)
		*exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return output;
}

void exec_in_child(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	execvp(argv[0], argv.data());
	_exit(127);
}

int wait_for_child(pid_t pid, double seconds)
{
	int fd = (int)syscall(SYS_pidfd_open, pid, 0);
	if (fd >= 0) {
		// Readable once the child has ended.
		pollfd ready = {fd, POLLIN, 0};
		int timeout = (int)(seconds * 1000);
		int polled;
		do
			polled = poll(&ready, 1, timeout);
		while (polled < 0 && errno == EINTR);
		close(fd);
		if (polled <= 0)
			return -1;
	}
	// Without pidfds (kernels before 5.3) only a child that has already
	// ended is seen.
	int status = 0;
	return waitpid(pid, &status, fd >= 0 ? 0 : WNOHANG) == pid ? status : -1;
}

int run_quiet(const std::vector<std::string>& args)
{
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		exec_in_child(args);
	}
	if (pid < 0)
		return -1;
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream buffer;
	buffer << in.rdbuf();
	return buffer.str();
}

}  // namespace test
