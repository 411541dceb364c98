// Shared pieces of the offscreen window tests: selecting the offscreen
// display, waiting until a window has handled what was posted to it, and
// reading what it presented.
#pragma once

#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <OS.h>
#include <Window.h>

#include "TestEnvironment.h"

namespace test {

inline void use_offscreen()
{
	platform::testing::use_offscreen_display();
}

// Waits until the window's queue is empty and the message being handled is
// done, then draws and presents what is pending.
inline void drain(BWindow* window)
{
	for (int i = 0; i < 5000; i++) {
		if (window->CountQueuedMessages() == 0) {
			window->Lock();
			bool empty = window->CountQueuedMessages() == 0;
			window->UpdateIfNeeded();
			window->Unlock();
			if (empty)
				return;
		}
		snooze(1000);
	}
	ADD_FAILURE() << "window queue never drained";
}

inline uint32 pixel(BWindow* window, int32 x, int32 y)
{
	rgb_color c = platform::testing::pixel_at(window->DisplayHandle(), x, y);
	return ((uint32)c.red << 16) | ((uint32)c.green << 8) | c.blue;
}

// Quits a running window from the test thread.
inline void quit(BWindow* window)
{
	window->Lock();
	window->Quit();
}

}  // namespace test
