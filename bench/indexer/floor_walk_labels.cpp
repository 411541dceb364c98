// Floor of a reindex pass: walk a tree with plain system calls and read
// each entry's label attribute, nothing else. `floor_walk_labels <dir>`
// prints the entries visited, the labels found and the time per entry.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/xattr.h>
#include <time.h>

#include <string>
#include <vector>

static void walk(const std::string& dir, long* entries, long* labelled)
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
		walk(s, entries, labelled);
}

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	timespec start, end;
	long entries = 0, labelled = 0;
	clock_gettime(CLOCK_MONOTONIC, &start);
	walk(argv[1], &entries, &labelled);
	clock_gettime(CLOCK_MONOTONIC, &end);
	double us = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
	printf("%ld entries, %ld labelled, %.0f us, %.3f us/entry\n", entries, labelled, us,
		entries ? us / entries : 0.0);
	return 0;
}
