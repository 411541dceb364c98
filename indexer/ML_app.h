// ML_app: the indexer's application object. It opens the one window, passes
// node-monitor messages on to it and lets the program end once the window
// has gone.
//
// Threads: everything here runs on the application thread (main's). The
// application never touches the window's data; it posts to it through
// windowMessenger, which stays safe after the window has deleted itself.
// windowThread is taken in ReadyToRun while the window is known to be
// alive, and waited for only once the window has said it is closing.
#pragma once

#include <Application.h>
#include <Messenger.h>
#include <OS.h>

class VolumeIndexWindow;

class ML_app : public BApplication {
public:
	ML_app();
	virtual ~ML_app();

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void ReadyToRun() override;

private:
	VolumeIndexWindow* window;
	thread_id windowThread;
	BMessenger windowMessenger;
};
