// Shows the test scene on the selected display. "offscreen PATH" writes the
// rendered pixels to PATH ("W H\n" then 0x00RRGGBB words) and exits; "x11"
// shows the window, prints "ready", then one "down X Y BUTTONS" line per
// click until it is killed or 30 seconds pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <DisplayTesting.h>
#include <OS.h>

#include "SceneWindow.h"

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	bool offscreen = strcmp(argv[1], "offscreen") == 0;
	if (offscreen)
		platform::testing::use_offscreen_display();
	SceneWindow* window = new SceneWindow([](BPoint where, int32 buttons) {
		printf("down %g %g %d\n", where.x, where.y, (int)buttons);
		fflush(stdout);
	});
	window->Show();
	platform::DisplayWindow* shown = platform::testing::find_window("Scene", 5000000);
	if (shown == NULL)
		return 3;
	if (offscreen) {
		if (argc < 3)
			return 2;
		std::vector<uint32> pixels;
		int32 width, height;
		platform::testing::copy_pixels(shown, &pixels, &width, &height);
		FILE* out = fopen(argv[2], "wb");
		if (out == NULL)
			return 4;
		fprintf(out, "%d %d\n", (int)width, (int)height);
		fwrite(pixels.data(), sizeof(uint32), pixels.size(), out);
		fclose(out);
		if (argc > 3)
			platform::testing::save_png(shown, argv[3]);
		return 0;
	}
	printf("ready\n");
	fflush(stdout);
	snooze(30000000);
	return 0;
}
