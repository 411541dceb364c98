// Shared pieces of the offscreen window tests: selecting the offscreen
// display, waiting until a window has handled what was posted to it, and
// reading what it presented.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <DisplayTesting.h>
#include <Handler.h>
#include <Looper.h>
#include <OS.h>
#include <Window.h>

#include "TestEnvironment.h"

namespace test {

inline void use_offscreen()
{
	platform::testing::use_offscreen_display();
}

// Waits until the window has handled everything posted to it before the call
// (and whatever those messages posted in turn), then draws and presents what
// is pending. The queue's count alone cannot tell: the window thread takes a
// message off the queue before it takes the lock to handle it, so an empty
// queue and a free lock may still hide a message in between. A marker posted
// behind everything is handled only after all of it; the wait ends at a
// marker that finds the queue empty behind it.
inline void drain(BWindow* window)
{
	if (window->Thread() < 0) {
		window->Lock();
		window->UpdateIfNeeded();
		window->Unlock();
		return;
	}
	class Marker : public BHandler {
	public:
		void MessageReceived(BMessage*) override
		{
			std::lock_guard<std::mutex> hold(lock);
			handled = true;
			emptyBehind = Looper()->CountQueuedMessages() == 0;
			changed.notify_all();
		}
		std::mutex lock;
		std::condition_variable changed;
		bool handled = false;
		bool emptyBehind = false;
	} marker;
	window->Lock();
	window->AddHandler(&marker);
	window->Unlock();
	bool drained = false;
	for (int round = 0; round < 1000 && !drained; round++) {
		{
			std::lock_guard<std::mutex> hold(marker.lock);
			marker.handled = false;
		}
		if (window->PostMessage('tDRN', &marker) != B_OK) {
			snooze(1000);  // a full queue: let the window work it off
			continue;
		}
		std::unique_lock<std::mutex> hold(marker.lock);
		if (!marker.changed.wait_for(hold, std::chrono::seconds(30), [&] { return marker.handled; }))
			break;
		drained = marker.emptyBehind;
	}
	window->Lock();
	window->RemoveHandler(&marker);
	window->UpdateIfNeeded();
	window->Unlock();
	if (!drained)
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
