// Makes the README's picture of the HuemarkFiles window: a tmpfs volume of
// labelled files listed in the window on the offscreen display, saved as
// PNG. Run as root: files_screenshots <folder>.
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <ColumnListView.h>
#include <DisplayTesting.h>
#include <EntryRef.h>
#include <FsInfo.h>
#include <Node.h>
#include <OS.h>
#include <TypeConstants.h>

#include "FilesWindow.h"

namespace {

bool label(const std::string& path, const char* name)
{
	FILE* f = fopen(path.c_str(), "w");
	if (f == NULL)
		return false;
	fputs("x", f);
	fclose(f);
	BNode node(path.c_str());
	size_t length = strlen(name) + 1;
	return node.WriteAttr("META:label", B_STRING_TYPE, 0, name, length) == (ssize_t)length;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: files_screenshots <folder>\n");
		return 2;
	}
	if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) {
		perror("files_screenshots: a mount namespace of its own (run as root)");
		return 1;
	}
	// A home of its own (a tmpfs over /home in this namespace), so the
	// picture shows ordinary paths and nothing is left on the disk.
	std::string home = "/home/ada/Projects";
	if (mount("home", "/home", "tmpfs", 0, "size=1m") != 0 || mkdir("/home/ada", 0755) != 0
		|| mkdir(home.c_str(), 0755) != 0
		|| mount("projects", home.c_str(), "tmpfs", 0, "size=16m") != 0) {
		perror("files_screenshots: mount");
		return 1;
	}
	struct stat st;
	stat(home.c_str(), &st);
	int32 device = device_id_from_linux(st.st_dev);
	fs_create_index(device, "META:label", B_STRING_TYPE, 0);
	for (const char* folder : {"/invoices", "/talks", "/garden"})
		mkdir((home + folder).c_str(), 0755);
	struct {
		const char* path;
		const char* label;
	} files[] = {
		{"/invoices/2026-11 Tovarra.pdf", "Essential"},
		{"/invoices/2026-12 Tovarra.pdf", "Essential"},
		{"/talks/keynote draft.odp", "Hot"},
		{"/talks/speaker notes.md", "Hot"},
		{"/garden/seed order.ods", "Cool"},
		{"/talks/venue contract.pdf", "Cool"},
		{"/garden/plan 2027.svg", "Personal"},
		{"/garden/old photos.tar", "Project 2"},
		{"/talks/slides outline.md", "In Progress"},
		{"/garden/shed plans.pdf", "Project 1"},
	};
	for (const auto& f : files) {
		if (!label(home + f.path, f.label)) {
			fprintf(stderr, "files_screenshots: cannot label %s\n", f.path);
			return 1;
		}
	}
	platform::testing::use_offscreen_display();
	FilesWindow* window = new FilesWindow(BRect(40, 40, 800, 400), {device});
	window->Show();
	bigtime_t end = system_time() + 10000000;
	while (system_time() < end) {
		window->Lock();
		bool ready = !window->Scanning() && window->List()->CountRows() == 10;
		if (ready) {
			window->List()->Select(2);
			window->UpdateIfNeeded();
		}
		window->Unlock();
		if (ready)
			break;
		snooze(10000);
	}
	// UpdateIfNeeded presented the selection into the front buffer it
	// returned from; the picture is taken from there.
	std::string out = std::string(argv[1]) + "/files-window.png";
	status_t status = platform::testing::save_png(window->DisplayHandle(), out.c_str());
	window->Lock();
	window->Quit();
	umount2(home.c_str(), MNT_DETACH);
	if (status != B_OK) {
		fprintf(stderr, "files_screenshots: cannot write %s\n", out.c_str());
		return 1;
	}
	printf("%s\n", out.c_str());
	return 0;
}
