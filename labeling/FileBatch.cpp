// The per-file walk shared by AddLabel and RemoveLabel.
#include "FileBatch.h"

#include "AttrPresence.h"
#include "FileRun.h"
#include "LabelMirror.h"
#include "RunReport.h"

#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <RefFolderCheck.h>

#include <cstdio>

#include <unistd.h>

void
for_each_file(BMessage* refs, LabelRunReport* report, LabelMirror& mirror,
	const std::function<void(entry_ref& ref, BNode& node, AttrPresence& presence, FileRun& run)>&
		work)
{
	const uid_t caller = geteuid();
	// The refs of a run mostly share a folder: it is checked once.
	BRefFolderCheck folders;
	entry_ref ref;
	while (refs->FindRef("refs", 0, &ref) == B_OK) {
		{
			FileRun run(&ref, report);
			BNode node;
			node.SetTo(&ref, &folders);
			if (node.InitCheck() != B_OK)
				run.FailOpen(node.InitCheck());
			AttrPresence presence(node, caller);
			work(ref, node, presence, run);
			// The file managers show what the file carries: a file whose
			// labelling failed keeps the emblem and tags it had.
			if (!run.Failed())
				mirror.FileDone(node, presence);
		}
		// A file's trace leaves in one piece when standard output is in
		// blocks (see set_stdout_buffering).
		fflush(stdout);
		if (report != nullptr)
			report->FileDone();
		// A reference that can't be removed would be found again forever.
		if (refs->RemoveData("refs", 0) != B_OK)
			break;
	}
	mirror.Finish();
}
