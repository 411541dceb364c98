// Finding the icons a file would show without an icon of its own.
#pragma once

#include <SupportDefs.h>

class BBitmap;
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

// The same chain on a file its caller has open already: `nodeInfo` is set
// to the node `ref` leads to with links followed, and `ref` gives only the
// name printed. Both bitmaps must be given.
status_t icon_lookup_on_node(const entry_ref* ref, BNodeInfo& nodeInfo, BBitmap* large,
	BBitmap* mini);

// While one lives on a thread, the lookups made on that thread remember
// their answers: the chain's answer depends only on the file's type, its
// preferred application and, at the last step, whether it has icons of its
// own and its kind (document, executable, folder, link), so a file with the
// same inputs as an earlier one gets the same bitmaps, status and trace
// lines (replayed byte for byte) without asking the type database again.
// The type database's reads are remembered for the same span. A labelling
// run holds one; outside a run every lookup asks afresh.
class IconLookupRun {
public:
	IconLookupRun();
	~IconLookupRun();
	IconLookupRun(const IconLookupRun&) = delete;
	IconLookupRun& operator=(const IconLookupRun&) = delete;
};
