// Helpers for the volume, index and query tests: a looper that collects
// the messages posted to it, and running the label-writer child.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "TestEnvironment.h"

namespace voltest {

class Collector : public BLooper {
public:
	Collector() : BLooper("collector") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// Waits until `done` holds over the messages received so far.
	bool WaitFor(const std::function<bool(const std::vector<BMessage>&)>& done,
		int milliseconds = 5000)
	{
		std::unique_lock<std::mutex> hold(fLock);
		return fChanged.wait_for(hold, std::chrono::milliseconds(milliseconds),
			[&]() { return done(fMessages); });
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fMessages;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

// A running collector, quit on destruction.
struct RunningCollector {
	RunningCollector() : looper(new Collector)
	{
		looper->Run();
	}
	~RunningCollector()
	{
		if (looper->Lock())
			looper->Quit();
	}
	BMessenger Messenger() const { return BMessenger(nullptr, looper); }
	Collector* looper;
};

inline int run_writer(const std::vector<std::string>& arguments)
{
	std::string program = test::binary_path("tests/platform/storage/storage_label_writer");
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(program.c_str()));
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	pid_t child = fork();
	if (child == 0) {
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) != child)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int32 count_opcode(const std::vector<BMessage>& messages, uint32 what, int32 opcode)
{
	int32 count = 0;
	for (const BMessage& message : messages) {
		int32 value;
		if (message.what == what && message.FindInt32("opcode", &value) == B_OK && value == opcode)
			count++;
	}
	return count;
}

}  // namespace voltest
