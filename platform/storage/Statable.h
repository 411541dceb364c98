// BStatable: the stat-level questions shared by entries and nodes (what kind
// of thing is it, how big, when modified) and the one setter the programs
// need, SetModificationTime.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <ctime>

#include <SupportDefs.h>

class BStatable {
public:
	virtual ~BStatable();

	// The object's own stat: a symbolic link opened without traversal
	// reports the link, not its target.
	virtual status_t GetStat(struct stat* stat) const;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetSize(off_t* size) const;
	status_t GetModificationTime(time_t* mtime) const;
	// Sets the modification time (whole seconds), leaving the access time.
	// A symbolic link opened without traversal gets its own time changed.
	status_t SetModificationTime(time_t mtime);
	status_t GetPermissions(mode_t* permissions) const;
	status_t SetPermissions(mode_t permissions);

protected:
	// The absolute path the object stands for, never followed on its last
	// component (a traversed object already keeps its target's path), or
	// an error status when the object is not initialised.
	virtual status_t StatablePath(const char** path) const = 0;
};
