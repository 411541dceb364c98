// Helpers for the volume, index and query tests: a looper that collects
// the messages posted to it, running the label-writer child, labelling a
// file and counting a volume's labelled files.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "QueryCount.h"
#include "TestEnvironment.h"

namespace voltest {

// Its queue has room for every message a test causes: a live query drops
// (and counts) an update its target has no room for, and on a loaded machine
// the collector may fall behind a burst of writes.
class Collector : public BLooper {
public:
	Collector() : BLooper("collector", B_NORMAL_PRIORITY, 4096) {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// Waits until `done` holds over the messages received so far.
	bool WaitFor(const std::function<bool(const std::vector<BMessage>&)>& done,
		int milliseconds = 30000)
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

// Makes the file at `path` (if need be) and labels it through the platform.
inline void label(const std::string& path, const char* value)
{
	test::write_file(path, "x");
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, value, strlen(value) + 1),
		static_cast<ssize_t>(strlen(value) + 1));
}

// The results of "'META:label'='*'" on the volume; -1 when Fetch fails
// (`status`, when given, gets what Fetch gave).
inline int count_labelled(int32 device, status_t* status = nullptr)
{
	return (int)test::count_query(device, "'META:label'='*'", status);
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
