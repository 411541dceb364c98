// Finding the icons a file would show without an icon of its own.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

class AttrPresence;
class BBitmap;
class BNode;
class BNodeInfo;
struct entry_ref;

// Asks, in order, the file's preferred application (its icon for the
// file's type), the type, the type's preferred application, the supertype,
// the supertype's preferred application, and at last the platform's own
// choice (GetTrackerIcon), printing each step's outcome. B_OK as soon as one
// source gives both icons, else B_ERROR. `large` (32×32) and `mini` (16×16)
// are B_CMAP8 bitmaps of the caller; either may be NULL, a scratch bitmap
// then stands in for it during the call.
status_t MyGetTrackerIcon(entry_ref* ref, BBitmap* large, BBitmap* mini);

// Where a lookup's icons came from.
struct LookupOrigin {
	// From the last step, the only one that may give the file's own icon.
	bool platformChoice = false;
	// The large icon is the file's own, its attribute's bytes exactly.
	bool ownLarge = false;
};

// The same chain on a file its caller has open already: `node` is the file
// `ref` leads to with links followed, `nodeInfo` is set to it, `presence`
// says which of its attributes it certainly lacks, and `ref` gives only the
// name printed. Both bitmaps must be given. `origin`, when given, learns
// where the icons came from.
status_t icon_lookup_on_node(const entry_ref* ref, BNode& node, BNodeInfo& nodeInfo,
	const AttrPresence& presence, BBitmap* large, BBitmap* mini, LookupOrigin* origin = nullptr);

// The icons labelling starts from for a file without icons of its own: the
// same chain, printing nothing, whose last step gives what the platform
// shows for a file with no icon of its own (its type's, else the generic
// icon of its kind), never the file's own. `nodeInfo` is set to `node`.
status_t labelling_base_icons(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence,
	BBitmap* large, BBitmap* mini);

// What BNodeInfo::GetTrackerIcon gives for `node` (its own icon, else its
// type's sources, else the generic icon of its kind), with the same
// statuses, asking the file only for what `presence` says it may have and
// the type database through the run's memory.
status_t shown_icon(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence,
	BBitmap* icon, icon_size size);

// While one lives on a thread, the chain's answers are remembered. They
// depend only on the file's type, its preferred application and its kind
// (document, folder, executable), besides the file's own icons, which are
// read for each file that has them: so after the first file of each kind of
// a run the chain runs from memory, its bitmaps and trace lines replayed as
// they were made. The type database's reads are remembered too, a missing
// property included. A write or removal by this process in the type
// database is seen at once (what was remembered is forgotten); another
// process's, at the next run. A labelling run holds one; outside a run
// every lookup asks afresh.
class IconLookupRun {
public:
	IconLookupRun();
	~IconLookupRun();
	IconLookupRun(const IconLookupRun&) = delete;
	IconLookupRun& operator=(const IconLookupRun&) = delete;
};
