// Stands in for the file manager: calls the add-on entry process_refs with
// refs to the paths on its command line, from a thread of its own as the
// file manager does, and exits without waiting for what it started. A PIE
// executable can't be dlopen()ed on this C library, so the host is linked
// with the very source the program exports the entry from.
#include <cstdio>
#include <string>
#include <thread>

#include <AppDefs.h>
#include <Entry.h>
#include <EntryRef.h>
#include <Message.h>

extern "C" void process_refs(entry_ref directory, BMessage* message, void* reserved);

int main(int argc, char** argv)
{
	BMessage refs(B_REFS_RECEIVED);
	for (int i = 1; i < argc; i++) {
		entry_ref ref;
		if (get_ref_for_path(argv[i], &ref) != B_OK) {
			fprintf(stderr, "no ref for %s\n", argv[i]);
			return 2;
		}
		refs.AddRef("refs", &ref);
	}
	refs.AddString("be:caller", "file manager");
	std::thread caller([&refs] { process_refs(entry_ref(), &refs, nullptr); });
	caller.join();
	printf("host done\n");
	return 0;
}
