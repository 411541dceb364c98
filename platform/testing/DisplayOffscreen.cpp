// The offscreen display: windows live only in memory, a 1280 × 1024 screen
// with a pointer the tests move, and input injected through the testing
// API (DisplayTesting.h) instead of coming from a server.
#include "Display.h"
#include "DisplayTesting.h"
#include "InterfaceScale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>

#include <Utf8.h>

namespace platform {

namespace {

// Threads: every method takes fLock; posting happens under it, which is
// safe because posting never waits.
class OffscreenDisplay : public Display {
public:
	const char* Name() const override { return "offscreen"; }

	DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
		uint32 flags) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		DisplayWindow* window = new DisplayWindow(owner, frame, title, type, flags);
		window->scale = fScale.load();
		fWindows.push_back(window);
		return window;
	}

	void DestroyWindow(DisplayWindow* window) override
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			HideLocked(window);
			fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
			if (fPressWindow == window)
				fPressWindow = NULL;
		}
		delete window;
	}

	void SetVisible(DisplayWindow* window, bool visible) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!visible) {
			HideLocked(window);
			return;
		}
		window->visible = true;
		window->everShown = true;
		RaiseLocked(window);
		if (window->type == B_POPUP_MENU_WINDOW)
			fGrab = window;
		else if ((window->flags & B_AVOID_FOCUS) == 0)
			ActivateLocked(window);
	}

	void SetFrame(DisplayWindow* window, BRect frame) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		window->frame = frame;
	}

	void SetTitle(DisplayWindow* window, const char* title) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		window->title = title;
	}

	void SetSizeLimits(DisplayWindow* window, float minWidth, float maxWidth, float minHeight,
		float maxHeight) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		window->minWidth = minWidth;
		window->maxWidth = maxWidth;
		window->minHeight = minHeight;
		window->maxHeight = maxHeight;
	}

	void Activate(DisplayWindow* window) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (window->visible) {
			RaiseLocked(window);
			ActivateLocked(window);
		}
	}

	BRect ScreenFrame() override { return logical_rect(BRect(0, 0, 1279, 1023), fScale.load()); }

	float Scale() override { return fScale.load(); }
	void SetScale(float scale) { fScale = snap_scale(scale); }

	// One process is the whole offscreen screen: its selections are plain
	// strings, guarded by their own lock.
	status_t SetSelectionText(Selection which, const std::string& text) override
	{
		std::lock_guard<std::mutex> hold(fSelectionLock);
		fSelections[which == kPrimary ? 1 : 0] = text;
		return B_OK;
	}
	status_t GetSelectionText(Selection which, std::string* text) override
	{
		std::lock_guard<std::mutex> hold(fSelectionLock);
		*text = fSelections[which == kPrimary ? 1 : 0];
		return B_OK;
	}

	status_t GetPointer(BPoint* where, uint32* buttons) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		*where = fPointer;
		*buttons = fButtons;
		return B_OK;
	}

	std::vector<DisplayWindow*> Windows() override
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fWindows;
	}

	void VisitWindows(const std::function<void(DisplayWindow*)>& visit) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (DisplayWindow* w : fWindows)
			visit(w);
	}

	// --- injected input -------------------------------------------------

	void SetPointer(BPoint where, uint32 buttons)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointer = where;
		fButtons = buttons;
	}

	BPoint Pointer()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fPointer;
	}

	status_t Mouse(uint32 what, BPoint screen, uint32 buttons)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointer = screen;
		DisplayWindow* target = fGrab;
		if (what == B_MOUSE_DOWN) {
			fButtons |= buttons;
			if (target == NULL)
				target = fPressWindow != NULL ? fPressWindow : WindowAtLocked(screen);
			fPressWindow = target;
			if (target != NULL && target != fActive && target->type != B_POPUP_MENU_WINDOW
				&& (target->flags & B_AVOID_FOCUS) == 0) {
				RaiseLocked(target);
				ActivateLocked(target);
			}
		} else if (what == B_MOUSE_UP) {
			fButtons = 0;
			if (target == NULL)
				target = fPressWindow != NULL ? fPressWindow : WindowAtLocked(screen);
			fPressWindow = NULL;
		} else if (target == NULL) {
			target = fButtons != 0 && fPressWindow != NULL ? fPressWindow : WindowAtLocked(screen);
		}
		if (target == NULL)
			return B_OK;
		PostMouse(target, what, screen - target->frame.LeftTop(), screen, fButtons, 0);
		return B_OK;
	}

	status_t Wheel(BPoint screen, float dy)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointer = screen;
		DisplayWindow* target = fGrab != NULL ? fGrab : WindowAtLocked(screen);
		if (target != NULL) {
			BMessage message(B_MOUSE_WHEEL_CHANGED);
			message.AddInt64("when", system_time());
			message.AddFloat("be:wheel_delta_x", 0);
			message.AddFloat("be:wheel_delta_y", dy);
			message.AddPoint("where", screen - target->frame.LeftTop());
			target->Post(&message);
		}
		return B_OK;
	}

	status_t Key(const char* bytes, int32 rawChar, uint32 modifiers)
	{
		std::lock_guard<std::mutex> lock(fLock);
		DisplayWindow* target = fGrab != NULL ? fGrab : fActive;
		if (target == NULL)
			return B_ERROR;
		PostKey(target, B_KEY_DOWN, bytes, rawChar, 0, modifiers);
		PostKey(target, B_KEY_UP, bytes, rawChar, 0, modifiers);
		return B_OK;
	}

	DisplayWindow* Active()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fGrab != NULL ? fGrab : fActive;
	}

protected:
	void ShowFrame(DisplayWindow* window, const std::vector<BRect>& rects) override {}

private:
	void RaiseLocked(DisplayWindow* window)
	{
		fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
		// Pop-ups stay above every other window.
		auto at = fWindows.begin();
		if (window->type != B_POPUP_MENU_WINDOW)
			while (at != fWindows.end() && (*at)->type == B_POPUP_MENU_WINDOW && (*at)->visible)
				++at;
		fWindows.insert(at, window);
	}

	void ActivateLocked(DisplayWindow* window)
	{
		if (fActive == window)
			return;
		if (fActive != NULL)
			PostActivated(fActive, false);
		fActive = window;
		if (window != NULL)
			PostActivated(window, true);
	}

	void HideLocked(DisplayWindow* window)
	{
		window->visible = false;
		if (fGrab == window)
			fGrab = NULL;
		if (fActive == window) {
			DisplayWindow* next = NULL;
			for (DisplayWindow* w : fWindows)
				if (w != window && w->visible && w->type != B_POPUP_MENU_WINDOW) {
					next = w;
					break;
				}
			fActive = NULL;
			if (next != NULL)
				ActivateLocked(next);
		}
	}

	DisplayWindow* WindowAtLocked(BPoint screen)
	{
		for (DisplayWindow* w : fWindows) {
			BRect f = w->frame;
			// Content pixels run from left to right inclusive.
			if (w->visible && screen.x >= f.left && screen.y >= f.top && screen.x < f.right + 1
				&& screen.y < f.bottom + 1)
				return w;
		}
		return NULL;
	}

	std::atomic<float> fScale{initial_scale()};
	static float initial_scale()
	{
		float scale = scale_from_environment();
		return scale > 0 ? scale : 1;
	}

	std::mutex fLock;
	std::vector<DisplayWindow*> fWindows;  // front-most first
	DisplayWindow* fGrab = NULL;
	DisplayWindow* fActive = NULL;
	DisplayWindow* fPressWindow = NULL;
	BPoint fPointer{0, 0};
	uint32 fButtons = 0;
	std::mutex fSelectionLock;
	std::string fSelections[2];  // clipboard, primary
};

OffscreenDisplay* offscreen()
{
	Display* display = Display::TryGet(NULL);
	if (display == NULL || strcmp(display->Name(), "offscreen") != 0)
		return NULL;
	return static_cast<OffscreenDisplay*>(display);
}

}  // namespace

namespace {

Display* open_offscreen_display(std::string* error)
{
	return new OffscreenDisplay();
}

const DisplayBackend kOffscreenBackend = {"offscreen", 0, open_offscreen_display};

}  // namespace

namespace testing {

void use_offscreen_display()
{
	force_display_backend(&kOffscreenBackend);
}

void set_offscreen_scale(float scale)
{
	OffscreenDisplay* d = offscreen();
	if (d != NULL)
		d->SetScale(scale);
}

status_t set_pointer(BPoint screen, uint32 buttons)
{
	OffscreenDisplay* d = offscreen();
	if (d == NULL)
		return B_ERROR;
	d->SetPointer(screen, buttons);
	return B_OK;
}

BPoint pointer()
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Pointer() : BPoint(0, 0);
}

status_t mouse_move(BPoint screen)
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Mouse(B_MOUSE_MOVED, screen, 0) : B_ERROR;
}

status_t mouse_down(BPoint screen, uint32 buttons)
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Mouse(B_MOUSE_DOWN, screen, buttons) : B_ERROR;
}

status_t mouse_up(BPoint screen)
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Mouse(B_MOUSE_UP, screen, 0) : B_ERROR;
}

status_t click(BPoint screen, uint32 buttons)
{
	status_t status = mouse_move(screen);
	if (status == B_OK)
		status = mouse_down(screen, buttons);
	if (status == B_OK)
		status = mouse_up(screen);
	return status;
}

status_t wheel(BPoint screen, float dy)
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Wheel(screen, dy) : B_ERROR;
}

status_t type_text(const char* utf8)
{
	OffscreenDisplay* d = offscreen();
	if (d == NULL || utf8 == NULL)
		return B_ERROR;
	const char* end = utf8 + strlen(utf8);
	for (const char* p = utf8; p < end;) {
		const char* start = p;
		uint32 code = next_utf8(&p, end);
		std::string bytes(start, p - start);
		status_t status = d->Key(bytes.c_str(), (int32)code, 0);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t press_key(const char* name, uint32 modifiers)
{
	static const struct {
		const char* name;
		char byte;
	} kKeys[] = {
		{"Enter", B_ENTER}, {"Return", B_ENTER}, {"Escape", B_ESCAPE}, {"Tab", B_TAB},
		{"Backspace", B_BACKSPACE}, {"Delete", B_DELETE}, {"Left", B_LEFT_ARROW},
		{"Right", B_RIGHT_ARROW}, {"Up", B_UP_ARROW}, {"Down", B_DOWN_ARROW}, {"Home", B_HOME},
		{"End", B_END}, {"PageUp", B_PAGE_UP}, {"PageDown", B_PAGE_DOWN}, {"Space", B_SPACE},
	};
	OffscreenDisplay* d = offscreen();
	if (d == NULL || name == NULL)
		return B_ERROR;
	for (const auto& key : kKeys) {
		if (strcmp(key.name, name) == 0) {
			char bytes[2] = {key.byte, '\0'};
			return d->Key(bytes, key.byte, modifiers);
		}
	}
	return B_BAD_VALUE;
}

DisplayWindow* active_window()
{
	OffscreenDisplay* d = offscreen();
	return d != NULL ? d->Active() : NULL;
}

}  // namespace testing
}  // namespace platform
