// The walk every labelling run makes over its refs message: one file at a
// time, opened once and its attribute names listed once, its failures going
// to the run's report, the file managers' mirror told of each file that
// went through, the trace flushed per file, the ref consumed after it.
#pragma once

#include <functional>

class AttrPresence;
class BMessage;
class BNode;
class FileRun;
class LabelMirror;
class LabelRunReport;
struct entry_ref;

// Calls `work` for each ref of `refs` (consuming the field from the front)
// with the file's node, which may have failed to open (the failure is
// already in `run`), and what its attribute listing says (nothing for a
// node that failed), then ends the mirror's run.
void for_each_file(BMessage* refs, LabelRunReport* report, LabelMirror& mirror,
	const std::function<void(entry_ref& ref, BNode& node, AttrPresence& presence, FileRun& run)>&
		work);
