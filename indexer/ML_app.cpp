// The indexer application: the window does the work; the application only
// starts it and ends after it.
#include "ML_app.h"

#include <AppDefs.h>
#include <Message.h>

#include "VolumeIndexWindow.h"

ML_app::ML_app()
	: BApplication("application/x-vnd.zendrik.huemarkindexer"),
	  window(NULL),
	  windowThread(-1)
{
}

ML_app::~ML_app()
{
}

void ML_app::ReadyToRun()
{
	window = new VolumeIndexWindow();
	windowMessenger = BMessenger(window);
	window->Show();
	windowThread = window->Thread();
}

void ML_app::MessageReceived(BMessage* message)
{
	if (message->what == B_NODE_MONITOR && window != NULL) {
		windowMessenger.SendMessage(message);
		return;
	}
	BApplication::MessageReceived(message);
}

bool ML_app::QuitRequested()
{
	if (window == NULL)
		return true;

	// The window's own close posts its request marked as such, after it has
	// removed its rows; its thread then only saves the settings and ends.
	BMessage* request = CurrentMessage();
	bool fromWindow = request != NULL && VolumeIndexWindow::IsClosingNotice(request);
	if (!fromWindow) {
		// Anyone else (a signal, the session ending): the window closes
		// first, and its own request comes back here. When it can't be
		// reached it has gone already, and its thread is over or ending.
		status_t status = windowMessenger.SendMessage(B_QUIT_REQUESTED);
		if (status == B_OK)
			return false;
		if (status == B_WOULD_BLOCK) {
			// The window's queue is full for the moment: ask again shortly
			// rather than wait here for a window that was not asked yet.
			snooze(5000);
			PostMessage(B_QUIT_REQUESTED);
			return false;
		}
	}
	wait_for_thread(windowThread, NULL);
	return true;
}
