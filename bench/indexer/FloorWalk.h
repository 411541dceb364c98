// The floor of a reindex pass: walking a tree with plain system calls and
// reading each entry's label attribute, nothing else. Shared by the
// benchmark and the stand-alone floor program.
#pragma once

#include <dirent.h>
#include <string.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

inline void walk_labels(const std::string& dir, long* entries, long* labelled)
{
	DIR* d = opendir(dir.c_str());
	if (d == NULL)
		return;
	std::vector<std::string> subdirs;
	char value[256];
	while (struct dirent* e = readdir(d)) {
		if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
			continue;
		std::string path = dir + "/" + e->d_name;
		(*entries)++;
		if (lgetxattr(path.c_str(), "user.META:label", value, sizeof(value)) >= 0)
			(*labelled)++;
		if (e->d_type == DT_DIR)
			subdirs.push_back(path);
	}
	closedir(d);
	for (const std::string& s : subdirs)
		walk_labels(s, entries, labelled);
}
