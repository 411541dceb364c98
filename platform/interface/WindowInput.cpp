// BWindow's message routing: pointer input to the view under the pointer (or
// the one holding the capture), keys to the focus view with Tab and Enter
// handled by the window, and the window's own messages (pulses, frame
// changes from the display, activation, zoom, screen changes).
#include <Window.h>

#include <cstring>

#include <AppDefs.h>
#include <Message.h>
#include <View.h>

#include "Display.h"
#include "WindowMessages.h"

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			HandleMouse(message);
			return;
		case B_MOUSE_WHEEL_CHANGED: {
			BPoint where;
			BView* view = message->FindPoint("where", &where) == B_OK ? FindView(where) : NULL;
			if (view == NULL)
				view = fFocus;
			if (view != NULL)
				view->MessageReceived(message);
			return;
		}
		case B_KEY_DOWN:
		case B_KEY_UP:
			HandleKey(message);
			return;
		case B_PULSE:
			HandlePulse();
			return;
		case platform::kMsgWindowUpdate:
			fUpdatePosted.store(false);
			return;
		case platform::kMsgDisplayFrameChanged: {
			BRect frame;
			if (message->FindRect("frame", &frame) != B_OK)
				return;
			if (frame.LeftTop() != fFrame.LeftTop())
				ApplyFramePosition(frame.LeftTop(), true);
			if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
				ApplyFrameSize(frame.Width(), frame.Height(), true);
			return;
		}
		case platform::kMsgDisplayScaleChanged:
			if (fDisplayWindow != NULL)
				ApplyScale(fDisplayWindow->scale.load());
			return;
		case B_WINDOW_RESIZED: {
			float width, height;
			if (message->FindFloat("width", &width) == B_OK
				&& message->FindFloat("height", &height) == B_OK)
				FrameResized(width, height);
			return;
		}
		case B_WINDOW_ACTIVATED: {
			bool active = false;
			message->FindBool("active", &active);
			fActive = active;
			WindowActivated(active);
			return;
		}
		case B_ZOOM:
			Zoom();
			return;
		case B_SCREEN_CHANGED: {
			BRect screen;
			if (message->FindRect("frame", &screen) != B_OK)
				return;
			ScreenChanged(screen, B_RGB32);
			KeepOnScreen();
			return;
		}
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	BView* under = FindView(where);
	auto local = [&](BView* view) {
		BPoint p = view->ConvertFromWindow(where);
		message->RemoveName("be:view_where");
		message->AddPoint("be:view_where", p);
		return p;
	};
	switch (message->what) {
		case B_MOUSE_DOWN:
			fMouseCapture = under;
			fLastButtons = buttons;
			if (under != NULL)
				under->MouseDown(local(under));
			break;
		case B_MOUSE_UP: {
			BView* target = fMouseCapture != NULL ? fMouseCapture : under;
			fMouseCapture = NULL;
			fLastButtons = buttons;
			if (target != NULL)
				target->MouseUp(local(target));
			break;
		}
		case B_MOUSE_MOVED: {
			BView* last = fLastMouseView;
			fLastMouseView = under;
			if (fMouseCapture != NULL) {
				BView* target = fMouseCapture;
				uint32 transit = under == target ? (last == target ? B_INSIDE_VIEW : B_ENTERED_VIEW)
					: (last == target ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
				target->MouseMoved(local(target), transit, NULL);
				break;
			}
			if (under != last) {
				if (last != NULL)
					last->MouseMoved(local(last), B_EXITED_VIEW, NULL);
				// The exit hook may have removed the view under the pointer.
				if (under != NULL && fLastMouseView == under)
					under->MouseMoved(local(under), B_ENTERED_VIEW, NULL);
			} else if (under != NULL) {
				under->MouseMoved(local(under), B_INSIDE_VIEW, NULL);
			}
			break;
		}
	}
}

void BWindow::HandleKey(BMessage* message)
{
	const char* bytes = NULL;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL)
		return;
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	int32 length = (int32)strlen(bytes);
	if (message->what == B_KEY_UP) {
		if (fFocus != NULL)
			fFocus->KeyUp(bytes, length);
		return;
	}
	if (bytes[0] == B_TAB && length == 1 && (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) == 0) {
		NavigateFocus((modifiers & B_SHIFT_KEY) == 0);
		return;
	}
	if (bytes[0] == B_ENTER && length == 1 && fDefaultButton != NULL && fDefaultButton != fFocus) {
		fDefaultButton->KeyDown(bytes, length);
		return;
	}
	if (fFocus != NULL)
		fFocus->KeyDown(bytes, length);
}

