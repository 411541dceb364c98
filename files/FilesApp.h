// FilesApp: HuemarkFiles' application. It only opens the window, with the
// volumes named on the command line (paths on them) or every volume, and
// ends after it.
//
// Threads: the application's thread (main's). A quit request that does not
// come from the window (a signal, the session ending) is passed on to the
// window, which ends its scans and queries first and then reports back.
#pragma once

#include <vector>

#include <Application.h>
#include <Messenger.h>

class FilesWindow;

class FilesApp : public BApplication {
public:
	FilesApp();

	static constexpr const char* kSignature = "application/x-vnd.zendrik.huemarkfiles";

	void ArgvReceived(int32 argc, char** argv) override;
	void ReadyToRun() override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// The volumes holding `paths`; paths that do not exist are reported on
	// standard error and skipped. Empty when none was given.
	static std::vector<int32> DevicesFor(int32 count, char** paths, bool* anyGiven);

private:
	std::vector<int32> fDevices;
	bool fPathsGiven = false;
	BMessenger fWindow;
	bool fWindowOpen = false;
};
