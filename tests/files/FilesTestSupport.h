// Shared pieces of the HuemarkFiles tests: a stand-in `xdg-open` first on
// PATH that records its arguments, a private D-Bus session bus, labelling
// from another process, and waiting for the window's rows.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <Node.h>
#include <OS.h>
#include <TypeConstants.h>

#include "../indexer/IndexerTestSupport.h"

extern char** environ;

namespace test {

// Puts a folder holding an `xdg-open` script first on PATH; the script
// appends each argument it gets, one a line, to Record(). Made before the
// window, and PATH is left so afterwards: a launcher thread of the window
// may still be reading the environment when the test ends, and every test
// runs in a process of its own.
class FakeXdgOpen {
public:
	explicit FakeXdgOpen(const std::string& folder)
		: fRecord(folder + "/xdg-open.argv")
	{
		std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
		std::string script = "#!/bin/sh\nprintf 'arg %s\\n' \"$@\" >> '" + fRecord + "'\n";
		std::string path = folder + "/xdg-open";
		write_file(path, script);
		chmod(path.c_str(), 0755);
		setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
	}
	const std::string& Record() const { return fRecord; }
	std::string Text() const { return read_file(fRecord); }
	bool WaitFor(const std::string& text, bigtime_t timeout = 10000000) const
	{
		return wait_until([&] { return Text().find(text) != std::string::npos; }, timeout);
	}

private:
	std::string fRecord;
};

// A child process with its standard output in a file.
class Child {
public:
	Child(const std::vector<std::string>& args, const std::string& output)
		: fOutput(output)
	{
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		std::vector<char*> argv;
		for (const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		if (posix_spawn(&fPid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
	}
	~Child()
	{
		if (fPid > 0 && !fEnded) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
	}
	bool Started() const { return fPid > 0; }
	std::string Output() const { return read_file(fOutput); }
	bool WaitForOutput(const std::string& text, bigtime_t timeout = 20000000) const
	{
		return wait_until([&] { return Output().find(text) != std::string::npos; }, timeout);
	}
	void Signal(int signal) { kill(fPid, signal); }
	int Wait(bigtime_t timeout = 20000000)
	{
		int status = 0;
		if (!wait_until([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, timeout))
			return -1;
		fEnded = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}

private:
	std::string fOutput;
	pid_t fPid = -1;
	bool fEnded = false;
};

// A session bus of the test's own (dbus-daemon --session), named in
// DBUS_SESSION_BUS_ADDRESS from then on (made before the window, for the
// reason FakeXdgOpen gives).
class PrivateBus {
public:
	explicit PrivateBus(const std::string& folder)
		: fDaemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
					  "--address=unix:path=" + folder + "/bus"},
			  folder + "/dbus.out")
	{
		wait_until([&] { return fDaemon.Output().find('\n') != std::string::npos; }, 10000000);
		std::string out = fDaemon.Output();
		fAddress = out.substr(0, out.find('\n'));
		if (!fAddress.empty())
			setenv("DBUS_SESSION_BUS_ADDRESS", fAddress.c_str(), 1);
	}
	const std::string& Address() const { return fAddress; }

private:
	Child fDaemon;
	std::string fAddress;
};

// Labels (or with "-", unlabels) a file from another process, through the
// platform, as the labelling program does.
inline bool label_from_another_process(const std::string& path, const std::string& label)
{
	return run_quiet({binary_path("tests/indexer/indexer_label_helper"), path, label}) == 0;
}

inline bool label_here(const std::string& path, const char* label)
{
	BNode node(path.c_str());
	size_t length = strlen(label) + 1;
	return node.WriteAttr("META:label", B_STRING_TYPE, 0, label, length) == (ssize_t)length;
}

}  // namespace test
