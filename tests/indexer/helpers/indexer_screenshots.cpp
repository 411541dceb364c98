// Makes the indexer's pictures for the README: the window with three
// volumes of its own, and the same window during a reindex. Run as root:
//   indexer_screenshots <output folder>
// It mounts three small tmpfs volumes in a private folder, labels a few
// files, draws the window on the offscreen display and saves PNGs. Rows of
// the machine's own volumes are taken out of the window first (as if they
// had been unmounted) so the pictures show only the three.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <DisplayTesting.h>
#include <FsInfo.h>
#include <Message.h>
#include <Node.h>
#include <OS.h>
#include <TypeConstants.h>

#include "BarberPole.h"
#include "VolumeIndexLooper.h"
#include "VolumeIndexWindow.h"
#include "VolumeRow.h"

static void label(const std::string& path, const char* value)
{
	FILE* f = fopen(path.c_str(), "w");
	if (f != NULL)
		fclose(f);
	BNode node(path.c_str());
	node.WriteAttr("META:label", B_STRING_TYPE, 0, value, strlen(value) + 1);
}

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	std::string out = argv[1];
	char base[] = "/tmp/indexer-shots-XXXXXX";
	if (mkdtemp(base) == NULL)
		return 1;
	const char* names[] = {"Projects", "Photos", "Archive"};
	std::vector<std::string> mounts;
	std::vector<int32> devices;
	for (const char* name : names) {
		std::string path = std::string(base) + "/" + name;
		mkdir(path.c_str(), 0755);
		if (mount("indexer-shots", path.c_str(), "tmpfs", 0, "size=8m") != 0) {
			perror("mount");
			return 1;
		}
		mounts.push_back(path);
		devices.push_back(dev_for_path(path.c_str()));
	}
	// Projects and Photos keep the label index; Archive does not.
	fs_create_index(devices[0], "META:label", B_STRING_TYPE, 0);
	fs_create_index(devices[1], "META:label", B_STRING_TYPE, 0);
	for (int i = 0; i < 12; i++)
		label(mounts[0] + "/plan" + std::to_string(i), "In Progress");
	for (int i = 0; i < 5; i++)
		label(mounts[1] + "/photo" + std::to_string(i), "Essential");
	for (int i = 0; i < 3000; i++)
		label(mounts[2] + "/old" + std::to_string(i), "Hot");

	platform::testing::use_offscreen_display();
	VolumeIndexWindow* window = new VolumeIndexWindow();
	for (int32 i = window->CountRows() - 1; i >= 0; i--) {
		int32 device = window->RowAt(i)->Device();
		if (device != devices[0] && device != devices[1] && device != devices[2])
			window->VolumeUnmounted(device);
	}
	window->Show();
	platform::DisplayWindow* display = platform::testing::find_window("Volumes");
	if (display == NULL)
		return 1;
	window->Lock();
	window->UpdateIfNeeded();
	window->Unlock();
	snooze(200000);
	platform::testing::save_png(display, (out + "/indexer-volumes.png").c_str());

	// A reindex of Archive, held at its start so the pole can be seen.
	window->Lock();
	const VolumeRow* archive = window->RowFor(devices[2]);
	VolumeIndexLooper* looper = archive->looper;
	window->Unlock();
	looper->Lock();
	BMessage reindex('ridx');
	reindex.AddInt32("device", devices[2]);
	window->PostMessage(&reindex);
	snooze(600000);
	window->Lock();
	window->UpdateIfNeeded();
	window->Unlock();
	snooze(100000);
	platform::testing::save_png(display, (out + "/indexer-reindexing.png").c_str());
	looper->Unlock();

	window->Lock();
	window->Quit();
	platform::testing::wait_window_closed("Volumes");
	for (const std::string& path : mounts)
		umount2(path.c_str(), MNT_DETACH);
	printf("saved %s/indexer-volumes.png and %s/indexer-reindexing.png\n", out.c_str(),
		out.c_str());
	return 0;
}
