// The file manager's add-on entry. It runs inside the file manager's
// process, on one of its threads, so it only asks the roster to start a new
// instance of the program with the selection and returns at once.
#include <Message.h>
#include <Roster.h>

#include <EntryRef.h>

#include "Huemark.h"

extern "C" __attribute__((visibility("default"))) void
process_refs(entry_ref directory, BMessage* message, void* reserved)
{
	// The result is deliberately ignored: the file manager carries on
	// whether or not the instance could be started.
	be_roster->Launch(HUEMARK_SIGNATURE, message);
}
