// The folder check of refs made once for the refs of one folder in a row,
// for a caller that resolves many refs on one thread, as a labelling run
// does: the check (see entry_ref) stats the ref's folder to make sure its
// path still leads to the directory the ref was made in, and the refs of a
// run mostly share one folder.
//
// What the check guards against is a stale ref: one whose folder was moved
// or replaced since the ref was made, so that its path leads elsewhere. The
// first ref of the folder in the run finds that out as before. The check
// was always a snapshot (the path is used again by every call after it), so
// a folder replaced while the run goes on by another at the same path is a
// race any check has; a folder that goes away shows in the file's own
// lstat, and then the ref is checked in full again, so it fails with the
// status the check gives (B_ENTRY_NOT_FOUND) as before.
//
// Threads: one object per thread, for one run.
#pragma once

#include <string>

#include <EntryRef.h>

class BRefFolderCheck {
public:
	BRefFolderCheck() = default;

	// Whether `ref`'s folder is the one last checked (same device,
	// directory inode and path), so that only its leaf is still to look up.
	bool Covers(const entry_ref* ref) const;
	// The canonical path of the folder last checked.
	const std::string& Folder() const { return fCanonical; }
	// `ref`'s folder was just checked and resolves to `canonical`.
	void Remember(const entry_ref* ref, const std::string& canonical);
	// The next ref is checked in full.
	void Forget() { fValid = false; }

private:
	bool fValid = false;
	int32 fDevice = 0;
	int64 fDirectory = 0;
	std::string fRefPath;    // the refs' directory_path()
	std::string fCanonical;  // what it resolved to
};
