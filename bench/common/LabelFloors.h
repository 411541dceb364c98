// The storage benchmarks' floor for counting labelled entries without an
// index: a walk of the tree reading each entry's label with lgetxattr. (The
// query counted ref by ref is the tests' test::count_query, QueryCount.h.)
#pragma once

#include <dirent.h>
#include <sys/xattr.h>

#include <string>

#include <SupportDefs.h>

namespace bench {

// The floor: a plain recursive readdir and one lgetxattr per entry.
inline int64 walk_and_read(const std::string& directory)
{
	int64 count = 0;
	DIR* dir = opendir(directory.c_str());
	if (dir == nullptr)
		return 0;
	while (struct dirent* item = readdir(dir)) {
		if (item->d_name[0] == '.')
			continue;
		std::string path = directory + "/" + item->d_name;
		char value[256];
		if (lgetxattr(path.c_str(), "user.META:label", value, sizeof(value)) >= 0)
			count++;
		if (item->d_type == DT_DIR)
			count += walk_and_read(path);
	}
	closedir(dir);
	return count;
}

}  // namespace bench
