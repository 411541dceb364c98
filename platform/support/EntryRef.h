// entry_ref: a reference to a directory entry that can travel in messages,
// also to another process. Besides the platform's device, directory and name
// it carries the directory's absolute path, because Linux offers no
// unprivileged way to open a directory by its inode. Whoever resolves a ref
// (BEntry::SetTo) must check that the path still names a directory with this
// device and inode; a stale ref then fails cleanly and never reaches another
// file.
#pragma once

#include "SupportDefs.h"

struct entry_ref {
	entry_ref();
	entry_ref(int32 device, int64 directory, const char* name);
	entry_ref(const entry_ref& other);
	entry_ref& operator=(const entry_ref& other);
	~entry_ref();

	status_t set_name(const char* name);
	status_t set_directory_path(const char* path);
	// The parent directory's absolute path, or NULL when unknown.
	const char* directory_path() const { return dir_path; }
	// The inode the entry had when the ref was made, 0 when unknown. Only a
	// hint that lets resolution skip the directory check when the path
	// still leads to that very node; not part of the ref's identity, and
	// not carried in messages.
	void set_node_hint(int64 node) { hinted_node = node; }
	int64 node_hint() const { return hinted_node; }

	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	int32 device;      // compact device id, see device_id_from_linux
	int64 directory;   // inode of the parent directory
	char* name;        // leaf name, owned

private:
	char* dir_path;    // owned; NULL when unknown
	int64 hinted_node;  // 0 when unknown
};

// Linux device numbers are 64 bits; the platform's "device" fields are
// int32. The compact id keeps the major number in bits 20..30 and the minor
// in bits 0..19, which covers every device number Linux hands out in
// practice, and is never negative.
int32 device_id_from_linux(unsigned long long linuxDevice);
