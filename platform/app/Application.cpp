// BApplication: start-up (resources, registration, single launch, launch
// message), the start order of Run, and signals turned into quit requests;
// see the thread rules in Application.h.
#include "Application.h"
#include "ApplicationHooks.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <DataIO.h>
#include <FileDescriptor.h>
#include <Message.h>
#include <Resources.h>
#include <Roster.h>
#include <TypeDatabase.h>

#include "LaunchChannel.h"
#include "LaunchEnvironment.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

// Written by the signal handler, read by the signal thread. A handler may
// only do async-signal-safe work, so it writes the signal number and no more.
int gSignalPipe[2] = {-1, -1};
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void quit_signal_handler(int signal)
{
	int savedErrno = errno;
	char byte = (char)signal;
	if (gSignalPipe[1] >= 0)
		(void)!write(gSignalPipe[1], &byte, 1);
	errno = savedErrno;
}

std::vector<std::string> own_command_line()
{
	std::vector<std::string> arguments;
	platform::FileDescriptor fd(open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
	if (!fd)
		return arguments;
	std::string all;
	char buffer[4096];
	ssize_t got;
	while ((got = read(fd.Get(), buffer, sizeof(buffer))) > 0)
		all.append(buffer, got);
	size_t start = 0;
	while (start < all.size()) {
		size_t end = all.find('\0', start);
		if (end == std::string::npos)
			end = all.size();
		arguments.push_back(all.substr(start, end - start));
		start = end + 1;
	}
	return arguments;
}

// Registration is best effort: a program without a writable data directory
// still runs, it just cannot be launched by signature.
void register_application(const char* signature, uint32 flags, const platform::AppResources* resources)
{
	using platform::TypeDatabase;
	char path[4096];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return;
	path[length] = '\0';
	if (TypeDatabase::Write(signature, TypeDatabase::kAppPath, path, length) != B_OK)
		return;
	int32 storedFlags = (int32)flags;
	TypeDatabase::Write(signature, TypeDatabase::kAppFlags, &storedFlags, sizeof(storedFlags));
	if (resources == nullptr)
		return;
	std::string types;
	for (int32 i = 0; i < resources->CountSupportedTypes(); i++) {
		types += resources->SupportedTypeAt(i);
		types += '\0';
	}
	TypeDatabase::Write(signature, TypeDatabase::kSupportedTypes, types.data(), types.size());
	if (const uint8* icon = resources->Icon(true))
		TypeDatabase::Write(signature, TypeDatabase::kLargeIcon, icon, platform::kLargeIconBytes);
	if (const uint8* icon = resources->Icon(false))
		TypeDatabase::Write(signature, TypeDatabase::kMiniIcon, icon, platform::kMiniIconBytes);
	for (int32 i = 0; i < resources->CountTypeIcons(); i++) {
		const platform::ResourceTypeIcon* icon = resources->TypeIconAt(i);
		if (icon->large != nullptr) {
			TypeDatabase::Write(signature, TypeDatabase::IconForTypeProperty(icon->type, true).c_str(),
				icon->large, platform::kLargeIconBytes);
		}
		if (icon->mini != nullptr) {
			TypeDatabase::Write(signature, TypeDatabase::IconForTypeProperty(icon->type, false).c_str(),
				icon->mini, platform::kMiniIconBytes);
		}
	}
}

BMessage* argv_message(const std::vector<std::string>& arguments)
{
	BMessage* message = new BMessage(B_ARGV_RECEIVED);
	message->AddInt32("argc", (int32)arguments.size());
	for (const std::string& argument : arguments)
		message->AddString("argv", argument.c_str());
	char cwd[4096];
	if (getcwd(cwd, sizeof(cwd)) != nullptr)
		message->AddString("cwd", cwd);
	return message;
}

}  // namespace

struct BApplication::Private {
	std::string signature;
	BMessage* argvMessage = nullptr;
	BMessage* launchMessage = nullptr;
	platform::LaunchChannel channel;
	thread_id listenerThread = -1;
	// A plain thread, not spawn_thread's: nothing asks for its id, and
	// spawn_thread waits for a new thread to run before it returns, which
	// every start would wait for.
	std::thread signalThread;
	struct sigaction previousActions[3];
	bool signalsInstalled = false;

	std::mutex pulseLock;
	std::condition_variable pulseChanged;
	bigtime_t pulseRate = 0;
	bool pulseStopping = false;
	thread_id pulseThread = -1;

	static status_t ListenerEntry(void* data);
	static status_t SignalEntry(void* data);
	static status_t PulseEntry(void* data);
};

status_t BApplication::Private::ListenerEntry(void* data)
{
	Private* p = static_cast<Private*>(data);
	BMessenger target = be_app_messenger;
	for (;;) {
		BMessage message;
		status_t status = p->channel.Receive(&message);
		if (status == B_CANCELED)
			return B_OK;
		if (status != B_OK)
			continue;
		// Handed-over starts must not be lost to a momentarily full queue.
		for (int attempt = 0; attempt < 500; attempt++) {
			status = target.SendMessage(&message);
			if (status != B_WOULD_BLOCK)
				break;
			snooze(10000);
		}
		if (status == B_BAD_PORT_ID)
			return B_OK;
	}
}

status_t BApplication::Private::SignalEntry(void* data)
{
	BMessenger target = be_app_messenger;
	int readEnd = (int)(intptr_t)data;
	for (;;) {
		char byte;
		ssize_t got = read(readEnd, &byte, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		status_t status;
		do {
			status = target.SendMessage(B_QUIT_REQUESTED);
			if (status == B_WOULD_BLOCK)
				snooze(10000);
		} while (status == B_WOULD_BLOCK);
		platform::run_quit_signal_hooks();
	}
	close(readEnd);
	return B_OK;
}

status_t BApplication::Private::PulseEntry(void* data)
{
	Private* p = static_cast<Private*>(data);
	BMessenger target = be_app_messenger;
	std::unique_lock<std::mutex> lock(p->pulseLock);
	while (!p->pulseStopping) {
		if (p->pulseRate <= 0) {
			p->pulseChanged.wait(lock);
			continue;
		}
		bigtime_t rate = p->pulseRate;
		if (p->pulseChanged.wait_for(lock, std::chrono::microseconds(rate)) == std::cv_status::timeout) {
			// A pulse that finds the queue full is skipped; pulses do not
			// pile up behind a busy application.
			target.SendMessage(B_PULSE);
		}
	}
	return B_OK;
}

BApplication::BApplication(const char* signature)
	:
	BLooper("application", B_NORMAL_PRIORITY, B_LOOPER_PORT_DEFAULT_CAPACITY)
{
	Init(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
	:
	BLooper("application", B_NORMAL_PRIORITY, B_LOOPER_PORT_DEFAULT_CAPACITY)
{
	Init(signature, error);
}

void BApplication::Init(const char* signature, status_t* error)
{
	fPrivate = new Private;
	fInitStatus = B_OK;
	fLaunchFlags = B_MULTIPLE_LAUNCH;
	fLaunching = true;
	fRunning = false;
	fPrivate->signature = signature != nullptr ? signature : "";

	if (be_app != nullptr) {
		fprintf(stderr, "BApplication: a second application object in one process\n");
		fInitStatus = B_NOT_ALLOWED;
	} else if (!platform::TypeDatabase::IsValidType(fPrivate->signature.c_str())) {
		fprintf(stderr, "BApplication: bad signature \"%s\"\n", fPrivate->signature.c_str());
		fInitStatus = B_BAD_VALUE;
	}
	if (error != nullptr)
		*error = fInitStatus;
	if (fInitStatus != B_OK)
		return;
	be_app = this;
	be_app_messenger = BMessenger(this);

	const platform::AppResources* resources = platform::own_resources();
	uint32 flags;
	if (resources != nullptr && resources->Flags(&flags) == B_OK)
		fLaunchFlags = flags;

	std::vector<std::string> arguments = own_command_line();
	if (arguments.size() > 1)
		fPrivate->argvMessage = argv_message(arguments);
	fPrivate->launchMessage = platform::take_launch_message();

	if ((fLaunchFlags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH) {
		status_t status = B_ERROR;
		for (int attempt = 0; attempt < 3; attempt++) {
			status = fPrivate->channel.Claim(signature);
			if (status != B_ALREADY_RUNNING)
				break;
			// Another instance runs: it gets what this start carries, and
			// this process ends here, as a second start must.
			status_t handed = B_OK;
			BMessage* carried[] = {fPrivate->argvMessage, fPrivate->launchMessage};
			for (BMessage* message : carried) {
				if (message != nullptr && handed == B_OK)
					handed = platform::LaunchChannel::HandOver(signature, *message, nullptr);
			}
			if (handed == B_ENTRY_NOT_FOUND)
				continue;  // it quit meanwhile; try to become the instance
			fflush(stdout);
			if (handed != B_OK) {
				fprintf(stderr, "BApplication: could not reach the running instance of %s: %s\n",
					signature, status_text(handed));
				_exit(1);
			}
			exit(0);
		}
		if (status != B_OK) {
			fprintf(stderr, "BApplication: single launch unavailable for %s: %s\n", signature,
				status_text(status));
		} else {
			fPrivate->listenerThread = spawn_thread(&Private::ListenerEntry, "launch listener",
				B_NORMAL_PRIORITY, fPrivate);
			if (fPrivate->listenerThread >= 0)
				resume_thread(fPrivate->listenerThread);
		}
	}

	register_application(signature, fLaunchFlags, resources);

	if (pipe2(gSignalPipe, O_CLOEXEC) == 0) {
		int readEnd = gSignalPipe[0];
		try {
			fPrivate->signalThread = std::thread([readEnd] {
				pthread_setname_np(pthread_self(), "quit signals");
				Private::SignalEntry((void*)(intptr_t)readEnd);
			});
		} catch (const std::system_error&) {
			// No thread to end quietly on a signal: the signals keep their
			// default action.
			close(gSignalPipe[0]);
			close(gSignalPipe[1]);
			gSignalPipe[0] = gSignalPipe[1] = -1;
		}
		if (fPrivate->signalThread.joinable()) {
			struct sigaction action;
			memset(&action, 0, sizeof(action));
			action.sa_handler = quit_signal_handler;
			sigemptyset(&action.sa_mask);
			action.sa_flags = SA_RESTART;
			for (int i = 0; i < 3; i++)
				sigaction(kQuitSignals[i], &action, &fPrivate->previousActions[i]);
			fPrivate->signalsInstalled = true;
		}
	}
}

BApplication::~BApplication()
{
	if (fPrivate == nullptr)
		return;
	if (fPrivate->signalsInstalled) {
		for (int i = 0; i < 3; i++)
			sigaction(kQuitSignals[i], &fPrivate->previousActions[i], nullptr);
	}
	if (gSignalPipe[1] >= 0) {
		int writeEnd = gSignalPipe[1];
		gSignalPipe[1] = -1;
		close(writeEnd);  // ends the signal thread, which closes the read end
		if (fPrivate->signalThread.joinable())
			fPrivate->signalThread.join();
		gSignalPipe[0] = -1;
	}
	fPrivate->channel.StopListening();
	if (fPrivate->listenerThread >= 0)
		wait_for_thread(fPrivate->listenerThread, nullptr);
	fPrivate->channel.Close();
	{
		std::lock_guard<std::mutex> lock(fPrivate->pulseLock);
		fPrivate->pulseStopping = true;
	}
	fPrivate->pulseChanged.notify_all();
	if (fPrivate->pulseThread >= 0)
		wait_for_thread(fPrivate->pulseThread, nullptr);
	delete fPrivate->argvMessage;
	delete fPrivate->launchMessage;
	delete fPrivate;
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

const char* BApplication::Signature() const
{
	return fPrivate->signature.c_str();
}

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunning)
		return B_BAD_VALUE;
	fRunning = true;
	SetThread(find_thread(NULL));
	ReleaseConstructionLock();
	if (!Lock())
		return B_BAD_VALUE;
	DeliverStartMessages();
	if (LoopEnding()) {
		fRunning = false;
		return Thread();
	}
	Unlock();
	bool locked = Loop();
	// Windows still running are ended before Run returns; their handlers
	// may want the application's lock meanwhile.
	if (locked)
		Unlock();
	platform::run_end_hooks();
	if (locked)
		Lock();
	fRunning = false;
	return Thread();
}

void BApplication::DeliverStartMessages()
{
	BMessage* starts[] = {fPrivate->argvMessage, fPrivate->launchMessage};
	fPrivate->argvMessage = nullptr;
	fPrivate->launchMessage = nullptr;
	for (BMessage*& message : starts) {
		if (message != nullptr && !LoopEnding())
			DispatchOwned(message);
		else
			delete message;
		message = nullptr;
	}
	if (!LoopEnding())
		DispatchOwned(new BMessage(B_READY_TO_RUN));
}

void BApplication::Quit()
{
	EndLoop();
}

bool BApplication::QuitRequested()
{
	return true;
}

void BApplication::ReadyToRun()
{
}

void BApplication::ArgvReceived(int32 argc, char** argv)
{
}

void BApplication::RefsReceived(BMessage* message)
{
}

void BApplication::AboutRequested()
{
}

void BApplication::Pulse()
{
}

void BApplication::SetPulseRate(bigtime_t rate)
{
	std::lock_guard<std::mutex> lock(fPrivate->pulseLock);
	fPrivate->pulseRate = rate > 0 ? rate : 0;
	if (fPrivate->pulseThread < 0 && rate > 0) {
		fPrivate->pulseThread = spawn_thread(&Private::PulseEntry, "pulse", B_NORMAL_PRIORITY, fPrivate);
		if (fPrivate->pulseThread >= 0)
			resume_thread(fPrivate->pulseThread);
	}
	fPrivate->pulseChanged.notify_all();
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_ARGV_RECEIVED: {
			int32 count = 0;
			type_code type;
			if (message->GetInfo("argv", &type, &count) != B_OK)
				count = 0;
			std::vector<char*> argv;
			for (int32 i = 0; i < count; i++) {
				const char* argument = nullptr;
				if (message->FindString("argv", i, &argument) == B_OK)
					argv.push_back(const_cast<char*>(argument));
			}
			int32 argc = (int32)argv.size();
			argv.push_back(nullptr);
			ArgvReceived(argc, argv.data());
			break;
		}
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_READY_TO_RUN:
			if (fLaunching) {
				fLaunching = false;
				ReadyToRun();
			}
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_PULSE:
			Pulse();
			break;
		case B_QUIT_REQUESTED:
			if (QuitRequested())
				Quit();
			break;
		default:
			MessageReceived(message);
			break;
	}
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}
