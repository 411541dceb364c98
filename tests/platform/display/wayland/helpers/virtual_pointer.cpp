// A pointer for a headless compositor's seat, which has none of its own:
// a virtual pointer (wlroots' protocol) driven by lines on standard input.
//   "move X Y"   absolute move, output coordinates
//   "down" / "up" / "click"   the left button
//   "middle"     a click of the middle button
//   "wheel N"    N wheel steps down (negative: up)
// Each command is answered "ok" once the compositor has processed it (a
// round trip); "ready" is printed first.
#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// The registry and output callbacks fill these while main makes its first round trips. Nothing is
// locked, because callbacks run only inside those calls, on the same thread.
wl_seat* sSeat = NULL;
std::vector<wl_output*> sOutputs;
zwlr_virtual_pointer_manager_v1* sManager = NULL;
int32_t sWidth = 0, sHeight = 0;

void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
	const char*, int32_t)
{
}
void output_mode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
	// The first current mode wins: once the width is set, later modes and other outputs leave the
	// size alone, so it stays what the "ready" line reported.
	if ((flags & WL_OUTPUT_MODE_CURRENT) && sWidth == 0) {
		sWidth = width;
		sHeight = height;
	}
}
void output_done(void*, wl_output*) {}
void output_scale(void*, wl_output*, int32_t) {}
void output_text(void*, wl_output*, const char*) {}
// libwayland aborts on an event whose handler is null, so events of no interest get empty
// functions.
const wl_output_listener kOutputListener = {.geometry = output_geometry, .mode = output_mode,
	.done = output_done, .scale = output_scale, .name = output_text, .description = output_text};

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
	if (strcmp(interface, wl_seat_interface.name) == 0 && sSeat == NULL)
		sSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
	else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		sManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
			wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
	else if (strcmp(interface, wl_output_interface.name) == 0) {
		wl_output* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
		wl_output_add_listener(output, &kOutputListener, NULL);
		sOutputs.push_back(output);
	}
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = global, .global_remove = global_remove};

// A counter stands in for a clock: each event takes the next value, so a click's release is
// stamped one later than its press.
uint32_t sTime = 1;

}  // namespace

int main()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL) {
		fprintf(stderr, "virtual_pointer: cannot connect\n");
		return 1;
	}
	wl_registry* registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &kRegistryListener, NULL);
	// The first round trip announces the globals and binds the outputs; the second brings the mode
	// events those binds cause. With one alone, the width could still be 0 below.
	wl_display_roundtrip(display);
	wl_display_roundtrip(display);
	if (sManager == NULL || sWidth <= 0) {
		fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers or no output\n");
		return 1;
	}
	// The seat may be null here, which the protocol allows, so the check above leaves it out.
	zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
		sManager, sSeat);
	wl_display_roundtrip(display);
	printf("ready %d %d\n", sWidth, sHeight);
	fflush(stdout);

	char line[256];
	while (fgets(line, sizeof(line), stdin) != NULL) {
		unsigned x, y;
		int steps;
		auto button = [&](bool down, uint32_t which = BTN_LEFT) {
			zwlr_virtual_pointer_v1_button(pointer, sTime++, which,
				down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
			// The frame closes a group of pointer events, so a click is two groups, press and then
			// release.
			zwlr_virtual_pointer_v1_frame(pointer);
		};
		if (sscanf(line, "move %u %u", &x, &y) == 2) {
			// The position is sent as a fraction of the output's mode size: on 1280 × 800, "move
			// 800 500" is 0.625 of each side, whatever the output's scale.
			zwlr_virtual_pointer_v1_motion_absolute(pointer, sTime++, x, y, sWidth, sHeight);
			zwlr_virtual_pointer_v1_frame(pointer);
		} else if (strncmp(line, "down", 4) == 0) {
			button(true);
		} else if (strncmp(line, "up", 2) == 0) {
			button(false);
		} else if (strncmp(line, "click", 5) == 0) {
			button(true);
			button(false);
		} else if (strncmp(line, "middle", 6) == 0) {
			button(true, BTN_MIDDLE);
			button(false, BTN_MIDDLE);
		} else if (sscanf(line, "wheel %d", &steps) == 1) {
			// Distance and step count carry the same sign: "wheel -2" sends -20 and -2, which is
			// up.
			zwlr_virtual_pointer_v1_axis_discrete(pointer, sTime++, WL_POINTER_AXIS_VERTICAL_SCROLL,
				wl_fixed_from_int(10 * steps), steps);
			zwlr_virtual_pointer_v1_frame(pointer);
		} else {
			// The line still ends in the newline fgets kept. The continue skips the "ok", so each
			// command gets one answer.
			printf("unknown %s", line);
			fflush(stdout);
			continue;
		}
		if (wl_display_roundtrip(display) < 0)
			return 1;
		printf("ok\n");
		// Output to a pipe is buffered; unflushed, the answer would leave the driving program
		// waiting.
		fflush(stdout);
	}
	zwlr_virtual_pointer_v1_destroy(pointer);
	zwlr_virtual_pointer_manager_v1_destroy(sManager);
	for (wl_output* output : sOutputs)
		wl_output_destroy(output);
	if (sSeat != NULL)
		wl_seat_destroy(sSeat);
	wl_registry_destroy(registry);
	// Destroy requests are only queued until this round trip sends them, before the connection
	// closes.
	wl_display_roundtrip(display);
	wl_display_disconnect(display);
	return 0;
}
