// Shared pieces of the control, menu and alert tests: a window that keeps
// every message its controls send it, and waiting for one with a timeout.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include <Message.h>
#include <Window.h>

#include "OffscreenSupport.h"

namespace test {

class RecordingWindow : public BWindow {
public:
	explicit RecordingWindow(BRect frame, const char* title = "Controls")
		: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fMessages.push_back(*message);
		}
		fCondition.notify_all();
		BWindow::MessageReceived(message);
	}

	// True when a message with `what` arrived within `timeout` µs (counting
	// those that came before the call).
	bool WaitFor(uint32 what, bigtime_t timeout = 3000000, BMessage* copy = NULL)
	{
		std::unique_lock<std::mutex> lock(fLock);
		bool found = fCondition.wait_for(lock, std::chrono::microseconds(timeout), [&] {
			for (const BMessage& m : fMessages)
				if (m.what == what) {
					if (copy != NULL)
						*copy = m;
					return true;
				}
			return false;
		});
		return found;
	}

	int Count(uint32 what)
	{
		std::lock_guard<std::mutex> lock(fLock);
		int n = 0;
		for (const BMessage& m : fMessages)
			if (m.what == what)
				n++;
		return n;
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fMessages;
};

// The screen point of a view point in a window that is shown.
inline BPoint screen_point(BWindow* window, BView* view, BPoint where)
{
	window->Lock();
	BPoint p = view->ConvertToScreen(where);
	window->Unlock();
	return p;
}

}  // namespace test
