// Which attributes a file carries, from one listing of its names made when
// the engine opens it: most files of a run carry none of the dozen the
// engine and the icon lookup would otherwise ask for one by one, each ask a
// system call that finds nothing.
//
// The listing answers only "absent": an attribute it names is still read
// (or removed) by its own call, with that call's status, as if there were
// no listing. Absence is trusted only where a read could not have been
// refused instead (Linux lists the names of a file whose attributes it will
// not let the caller read): when the caller owns the file and may read it,
// or is root. Otherwise, and when the listing fails, every question is
// answered "maybe" and the engine asks the file, as before.
//
// The listing also shows whether the file has the storage kit's types
// record (which the names leave out); a trusted listing without one tells
// the node, so the kit's edits of the record (the tag list's entry, a
// removal's look for an entry to drop) start from an empty record instead
// of reading one that is not there. The node keeps that true itself: its
// own first write of a record ends it.
//
// The engine's own writes and removals on the file are told (Wrote,
// Removed), so what it knows stays true while it works on the file. Another
// program changing the file meanwhile is the same race as between any two
// calls. Lives on the engine's thread for one file.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

class BNode;

class AttrPresence {
public:
	// Knows nothing: every attribute may be there.
	AttrPresence() = default;
	// Lists `node`'s attributes (one system call), when it is open, for
	// the caller of effective user `caller` (geteuid(), which a run asks
	// once rather than for every file).
	AttrPresence(BNode& node, uid_t caller);

	// False only when the attribute is certainly absent.
	bool MayHave(const char* name) const;
	// Whether the listing is trusted at all.
	bool Known() const { return fKnown; }

	void Wrote(const char* name);
	void Removed(const char* name);

private:
	bool fKnown = false;
	std::vector<std::string> fNames;
};
