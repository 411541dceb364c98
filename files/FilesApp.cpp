// The application: the command line, the window, and ending after it.
#include "FilesApp.h"

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>

#include <AppDefs.h>

#include <EntryRef.h>
#include <Screen.h>

#include "FilesMessages.h"
#include "FilesWindow.h"

FilesApp::FilesApp()
	:
	BApplication(kSignature)
{
}

std::vector<int32> FilesApp::DevicesFor(int32 count, char** paths, bool* anyGiven)
{
	std::vector<int32> devices;
	*anyGiven = false;
	for (int32 i = 0; i < count; i++) {
		*anyGiven = true;
		struct stat st;
		if (stat(paths[i], &st) != 0) {
			fprintf(stderr, "HuemarkFiles: %s: no such file or folder\n", paths[i]);
			continue;
		}
		int32 device = device_id_from_linux(st.st_dev);
		if (std::find(devices.begin(), devices.end(), device) == devices.end())
			devices.push_back(device);
	}
	return devices;
}

void FilesApp::ArgvReceived(int32 argc, char** argv)
{
	if (fWindowOpen)
		return;
	fDevices = DevicesFor(argc - 1, argv + 1, &fPathsGiven);
}

void FilesApp::ReadyToRun()
{
	if (fPathsGiven && fDevices.empty()) {
		// Every path given was wrong: nothing to list.
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	FilesWindow* window = new FilesWindow(BRect(80, 80, 840, 560), fDevices);
	fWindow = BMessenger(window);
	fWindowOpen = true;
	window->Show();
}

void FilesApp::MessageReceived(BMessage* message)
{
	if (message->what == kMsgWindowClosed) {
		fWindowOpen = false;
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	BApplication::MessageReceived(message);
}

bool FilesApp::QuitRequested()
{
	if (!fWindowOpen)
		return true;
	// The window closes first and reports back; when it can't be reached,
	// it has gone already.
	status_t status = fWindow.SendMessage(B_QUIT_REQUESTED);
	if (status == B_OK)
		return false;
	if (status == B_WOULD_BLOCK) {
		snooze(5000);
		PostMessage(B_QUIT_REQUESTED);
		return false;
	}
	return true;
}
