// The application object: entry hooks and the start-up decision.
#include "Huemark.h"

#include <cstdio>
#include <cstring>

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>

#include "setWin.h"

Huemark::Huemark()
	:
	BApplication(HUEMARK_SIGNATURE),
	fArgvReceived(false),
	fRefsReceived(false)
{
}

Huemark::~Huemark()
{
}

void
Huemark::MessageReceived(BMessage* message)
{
	BApplication::MessageReceived(message);
}

void
Huemark::ArgvReceived(int32 argc, char** argv)
{
	// Set before anything else, so that even a command line without files
	// ends the instance in ReadyToRun instead of opening the settings.
	fArgvReceived = true;
	if (argc < 2)
		return;

	// "--" ends the options (main reads them), so that names starting with
	// "--" reach the picker; it is no file itself.
	int32 first = strcmp(argv[1], "--") == 0 ? 2 : 1;
	BMessage refs(B_REFS_RECEIVED);
	for (int32 i = first; i < argc; i++) {
		// Not traversed: a link goes into the message as itself, and the
		// engine follows it when it opens the file.
		BEntry entry(argv[i], false);
		entry_ref ref;
		entry.GetRef(&ref);
		if (entry.Exists())
			refs.AddRef("refs", &ref);
		else
			printf("File not found: %s\n", argv[i]);
	}
	ProcessRefs(&refs);
}

void
Huemark::RefsReceived(BMessage* message)
{
	fRefsReceived = true;
	ProcessRefs(message);
}

void
Huemark::ReadyToRun()
{
	if (fArgvReceived || fRefsReceived) {
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	setWin* window = new setWin();
	window->Show();
}
