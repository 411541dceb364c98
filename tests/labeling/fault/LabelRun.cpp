// The labelling engine alone in a process of its own, for the crash tests
// that stop it part way (with the fault injector preloaded).
// Usage: label_run add LABEL TINT(0|1) PATH...   or   label_run remove PATH...
// Links are not followed here: the engine follows them. Exit 0 when the
// run ended, 2 on a bad command line.
#include "AddLabel.h"
#include "RemoveLabel.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <String.h>

#include <cstring>

int
main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	bool add = strcmp(argv[1], "add") == 0;
	if (!add && strcmp(argv[1], "remove") != 0)
		return 2;
	int first = add ? 4 : 2;
	if (argc < first)
		return 2;
	BMessage refs(B_REFS_RECEIVED);
	for (int i = first; i < argc; i++) {
		entry_ref ref;
		if (BEntry(argv[i], false).GetRef(&ref) != B_OK)
			return 2;
		refs.AddRef("refs", &ref);
	}
	if (add) {
		BString label(argv[2]);
		BMessage settings;
		AddLabel(&refs, &label, strcmp(argv[3], "1") == 0, true, &settings);
	} else {
		RemoveLabel(&refs, true);
	}
	return 0;
}
