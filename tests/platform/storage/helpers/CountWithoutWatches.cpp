// Child program of the counter tests, started inside a user namespace whose
// inotify watch limit is 1 (the volume's top folder gets it; the folders
// below find none), where the counter's watcher gives up: counts the labelled
// files of the volume at MOUNT with IndexCounter after each of a few changes
// made by outside programs and compares each count with what checking the
// index's entries against the files must give. The exit status says which
// step differed (0: none).
//   storage_count_without_watches MOUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <FsInfo.h>
#include <IndexCounter.h>

#include "LabelWalk.h"

namespace {

using test::walk_count;

int shell(const std::string& command)
{
	int status = system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	std::string root = argv[1];
	platform::IndexCounter counter(dev_for_path(root.c_str()), "META:label");
	if (counter.WaitUntilWatching(60000000) || counter.CanWatch())
		return 13;
	int64 count = -1;
	// The label written with setfattr before is one the index never heard
	// of; checking the index's entries cannot see it, the walk can.
	if (counter.Count(&count) != B_OK || count != walk_count(root) - 1)
		return 14;
	const std::string quoted = "'" + root + "'";
	const std::string changes[] = {"setfattr -x user.META:label " + quoted + "/one",
		"rm " + quoted + "/two", "mv " + quoted + "/a/three " + quoted + "/a/renamed"};
	for (const std::string& change : changes) {
		if (shell(change) != 0)
			return 15;
		if (counter.Count(&count) != B_OK || count != walk_count(root) - 1)
			return 16;
	}
	return count == 2 ? 0 : 17;
}
