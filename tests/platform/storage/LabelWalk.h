// The count a label count must equal, found the slow and certain way: a
// walk of the folder tree reading each entry's label attribute with
// lgetxattr. Shared by the counter tests and their helper program.
#pragma once

#include <dirent.h>
#include <sys/xattr.h>

#include <string>

#include <SupportDefs.h>

namespace test {

// Files below `directory` holding user.META:label: the floor every count
// must equal.
inline int64 walk_count(const std::string& directory)
{
	int64 count = 0;
	DIR* listing = opendir(directory.c_str());
	if (listing == nullptr)
		return 0;
	while (struct dirent* item = readdir(listing)) {
		std::string name = item->d_name;
		if (name == "." || name == "..")
			continue;
		std::string path = directory + "/" + name;
		char value[256];
		if (lgetxattr(path.c_str(), "user.META:label", value, sizeof(value)) >= 0)
			count++;
		if (item->d_type == DT_DIR)
			count += walk_count(path);
	}
	closedir(listing);
	return count;
}

}  // namespace test
