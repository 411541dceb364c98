// The labelling program's application object. Files reach it from the
// command line (ArgvReceived) or as refs messages (RefsReceived, also the
// launch message that process_refs asks the roster to deliver); either way
// the label picker opens at once. Without files, ReadyToRun opens the
// settings window instead.
//
// Threads: every hook and the picker run on the application's main thread;
// the class keeps no locks. The picker blocks that thread while its menu is
// open.
#pragma once

#include <Application.h>

#include <string>
#include <vector>

class BMessage;

#define HUEMARK_SIGNATURE "application/x-vnd.zendrik.huemark"

class Huemark : public BApplication {
public:
	Huemark();
	virtual ~Huemark();

	virtual void MessageReceived(BMessage* message);
	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);

	// The label picker: shows the pop-up for the files in `refs` and carries
	// out the choice before it returns.
	void ProcessRefs(BMessage* refs);

	bool ArgvWasReceived() const { return fArgvReceived; }
	bool RefsWereReceived() const { return fRefsReceived; }
	// The program's exit status: 1 when a file of any labelling run of this
	// instance failed, else 0.
	int ExitStatus() const { return fFailedFiles > 0 ? 1 : 0; }

private:
	bool fArgvReceived;
	bool fRefsReceived;
	// Command-line files that were not found, waiting for the run they
	// belong to.
	std::vector<std::string> fMissingFiles;
	int32 fFailedFiles;
};
