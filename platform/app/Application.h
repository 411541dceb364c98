// BApplication: the looper of a program's main thread. Its constructor reads
// the program's own compiled-in resources, registers the program in the
// per-user type database, and decides single or multiple launch; Run() then
// runs the message loop on the calling thread.
//
// Start order in Run(): ArgvReceived (only when the command line carries
// arguments beyond the program's name), then the launch message handed over
// by BRoster::Launch (refs go to RefsReceived), then ReadyToRun, then every
// queued message in order. SIGTERM, SIGINT and SIGHUP become B_QUIT_REQUESTED
// posted to the application.
//
// Threads: the constructing thread holds the application's lock until Run,
// which must be called on that thread and returns when the application quits.
// The hooks run on that thread with the lock held. A listener thread (for
// single-launch programs) and a signal thread only post messages to it.
// Quit() on the application's thread ends Run; from another thread it asks
// the loop to end after the current message. The application is not deleted
// by Quit; main deletes it.
#pragma once

#include <Looper.h>
#include <Messenger.h>

class BMessage;

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const;
	uint32 LaunchFlags() const { return fLaunchFlags; }
	// True until ReadyToRun has been called.
	bool IsLaunching() const { return fLaunching; }

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AboutRequested();
	virtual void Pulse();
	// B_PULSE messages every `rate` microseconds; 0 stops them.
	void SetPulseRate(bigtime_t rate);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

private:
	struct Private;
	void Init(const char* signature, status_t* error);
	void DeliverStartMessages();

	Private* fPrivate;
	status_t fInitStatus;
	uint32 fLaunchFlags;
	bool fLaunching;
	bool fRunning;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
