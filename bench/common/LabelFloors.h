// The storage benchmarks' two plain ways of counting labelled entries,
// which the figures compare against: a walk of the tree reading each
// entry's label with lgetxattr (the floor without an index), and a query
// fetched and counted ref by ref.
#pragma once

#include <dirent.h>
#include <sys/xattr.h>

#include <string>

#include <Query.h>
#include <SupportDefs.h>
#include <Volume.h>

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

// The entries of `device` matching `predicate`, fetched and counted one by
// one; -1 when the query cannot be fetched.
inline int64 count_query(int32 device, const char* predicate)
{
	BVolume volume(device);
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(predicate);
	if (query.Fetch() != B_OK)
		return -1;
	int64 count = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		count++;
	return count;
}

}  // namespace bench
