// Labels files with the real engine from the command line, for the scripts
// that watch file managers react: label_files LABEL FILE... gives the files
// LABEL (tinting off, modification time kept); label_files - FILE... takes
// the labels off. The slots have their default names.
#include <AddLabel.h>
#include <RemoveLabel.h>

#include <Entry.h>
#include <Message.h>
#include <String.h>

#include <AppDefs.h>

#include <cstdio>
#include <cstring>

int
main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: %s LABEL|- FILE...\n", argv[0]);
		return 2;
	}
	BMessage refs(B_REFS_RECEIVED);
	for (int i = 2; i < argc; i++) {
		entry_ref ref;
		if (get_ref_for_path(argv[i], &ref) != B_OK) {
			fprintf(stderr, "%s: no such file: %s\n", argv[0], argv[i]);
			return 1;
		}
		refs.AddRef("refs", &ref);
	}
	if (strcmp(argv[1], "-") == 0) {
		RemoveLabel(&refs, false);
	} else {
		BString label(argv[1]);
		BMessage settings;
		AddLabel(&refs, &label, false, false, &settings);
	}
	return 0;
}
