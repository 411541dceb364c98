// Draws the indexer's Volumes window, with the volumes mounted now, on the
// offscreen display and writes its pixels: "W H\n" then 0x00RRGGBB words.
//   volumes_offscreen OUTPUT [HEIGHT]
// With HEIGHT the window is first resized to that content height, as a
// user's drag would. What the X server shows of the real program must be
// exactly this. Then one line per row, top to bottom: "row MOUNT_POINT".
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include <DisplayTesting.h>

#include "VolumeIndexWindow.h"
#include "VolumeRow.h"

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	platform::testing::use_offscreen_display();
	VolumeIndexWindow* window = new VolumeIndexWindow();
	window->Show();
	platform::DisplayWindow* shown = platform::testing::find_window("Volumes");
	if (shown == NULL)
		return 3;
	window->Lock();
	if (argc > 2)
		window->ResizeTo(window->Bounds().Width(), atof(argv[2]));
	window->UpdateIfNeeded();
	window->Unlock();
	platform::testing::wait_for_new_frame(shown, 200000);
	std::vector<uint32> pixels;
	int32 width = 0, height = 0;
	if (!platform::testing::copy_pixels(shown, &pixels, &width, &height))
		return 4;
	FILE* out = fopen(argv[1], "wb");
	if (out == NULL)
		return 5;
	fprintf(out, "%d %d\n", (int)width, (int)height);
	fwrite(pixels.data(), sizeof(uint32), pixels.size(), out);
	fclose(out);
	window->Lock();
	for (int32 i = 0; i < window->CountRows(); i++)
		printf("row %s\n", window->RowAt(i)->info.mount_point);
	fflush(stdout);
	window->Quit();
	return 0;
}
