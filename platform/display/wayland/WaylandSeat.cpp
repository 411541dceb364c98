// The seat: the pointer and the keyboard, routed to our windows (to the
// shown pop-up while there is one), with key repeat done here as Wayland
// leaves it to clients.
#include <linux/input-event-codes.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>

#include "WaylandDisplay.h"

namespace platform::wayland {

namespace {

uint32 button_bit(uint32 button)
{
	switch (button) {
		case BTN_LEFT: return B_PRIMARY_MOUSE_BUTTON;
		case BTN_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
		case BTN_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
		default: return 0;
	}
}

}  // namespace

void WaylandDisplay::SeatCapabilities(void* data, wl_seat* seat, uint32_t caps)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if ((caps & WL_SEAT_CAPABILITY_POINTER) && self->fPointer_ == NULL) {
		static const wl_pointer_listener listener = {.enter = PointerEnter,
			.leave = PointerLeave, .motion = PointerMotion, .button = PointerButton,
			.axis = PointerAxis, .frame = PointerFrame, .axis_source = PointerAxisSource,
			.axis_stop = PointerAxisStop, .axis_discrete = PointerAxisDiscrete,
			.axis_value120 = PointerAxisDiscrete};
		self->fPointer_ = wl_seat_get_pointer(seat);
		wl_pointer_add_listener(self->fPointer_, &listener, self);
	} else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && self->fPointer_ != NULL) {
		wl_pointer_release(self->fPointer_);
		self->fPointer_ = NULL;
	}
	if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && self->fKeyboard_ == NULL) {
		static const wl_keyboard_listener listener = {.keymap = KeyboardKeymap,
			.enter = KeyboardEnter, .leave = KeyboardLeave, .key = KeyboardKey,
			.modifiers = KeyboardModifiers, .repeat_info = KeyboardRepeatInfo};
		self->fKeyboard_ = wl_seat_get_keyboard(seat);
		wl_keyboard_add_listener(self->fKeyboard_, &listener, self);
	} else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && self->fKeyboard_ != NULL) {
		wl_keyboard_release(self->fKeyboard_);
		self->fKeyboard_ = NULL;
	}
}

BPoint WaylandDisplay::ScreenPoint(wl_surface* surface, BPoint local)
{
	if (fOverlay != NULL && surface == fOverlay->surface)
		return local;
	WaylandWindow* window = WindowOf(surface);
	if (window == NULL)
		return local;
	return local + window->frame.LeftTop();
}

void WaylandDisplay::SetPointer(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy)
{
	BPoint local(wl_fixed_to_double(sx), wl_fixed_to_double(sy));
	BPoint screen = ScreenPoint(surface, local);
	std::lock_guard<std::mutex> lock(fPointerLock);
	fPointer = BPoint(floorf(screen.x), floorf(screen.y));
	fPointerLocal = BPoint(floorf(local.x), floorf(local.y));
	fPointerKnown = true;
	fPointerCondition.notify_all();
}

void WaylandDisplay::RoutePointer(uint32 what)
{
	WaylandWindow* target = fGrab != NULL ? fGrab : WindowOf(fPointerSurface);
	if (target == NULL)
		return;
	BPoint screen, local;
	uint32 buttons;
	{
		std::lock_guard<std::mutex> lock(fPointerLock);
		screen = fPointer;
		local = fPointerLocal;
		buttons = fButtons;
	}
	if (fGrab != NULL || fPointerSurface != target->surface)
		local = screen - target->frame.LeftTop();
	PostMouse(target, what, local, screen, buttons, fKeyboard.Modifiers());
}

void WaylandDisplay::PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
	wl_fixed_t sx, wl_fixed_t sy)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (self->WindowOf(surface) == NULL
		&& (self->fOverlay == NULL || surface != self->fOverlay->surface)) {
		// A title bar or border of libdecor's: its plugin has the pointer
		// there, with its own cursors.
		self->fPointerSurface = NULL;
		return;
	}
	self->fPointerSurface = surface;
	self->fEnterSerial = serial;
	if (self->fCursorTheme != NULL) {
		wl_cursor* cursor = wl_cursor_theme_get_cursor(self->fCursorTheme, "left_ptr");
		if (cursor != NULL && cursor->image_count > 0) {
			wl_cursor_image* image = cursor->images[0];
			wl_buffer* buffer = wl_cursor_image_get_buffer(image);
			// The theme was loaded at the scale's size; a theme without
			// that size gives a smaller image, shown at scale 1.
			int32 scale = self->fCursorScale;
			if (image->width % scale != 0 || image->height % scale != 0)
				scale = 1;
			wl_surface_set_buffer_scale(self->fCursorSurface, scale);
			wl_pointer_set_cursor(pointer, serial, self->fCursorSurface,
				(int32_t)image->hotspot_x / scale, (int32_t)image->hotspot_y / scale);
			wl_surface_attach(self->fCursorSurface, buffer, 0, 0);
			wl_surface_damage(self->fCursorSurface, 0, 0, (int32_t)image->width,
				(int32_t)image->height);
			wl_surface_commit(self->fCursorSurface);
		}
	}
	BPoint before;
	bool wasKnown;
	{
		std::lock_guard<std::mutex> lock(self->fPointerLock);
		before = self->fPointer;
		wasKnown = self->fPointerKnown;
	}
	self->SetPointer(surface, sx, sy);
	bool guessed;
	bool still;
	{
		std::lock_guard<std::mutex> lock(self->fPointerLock);
		guessed = self->fPositionGuessed;
		self->fPositionGuessed = false;
		still = wasKnown && self->fPointer == before;
	}
	if (guessed && self->fGrab != NULL && self->fOverlay != NULL
		&& surface == self->fOverlay->surface)
		self->FollowPointer(self->fGrab);
	// The pop-up appearing under a pointer at rest moves nothing: a
	// movement here would take the highlight the keys gave an item.
	if (still && self->fGrab != NULL)
		return;
	self->RoutePointer(B_MOUSE_MOVED);
}

void WaylandDisplay::FollowPointer(WaylandWindow* window)
{
	BRect screen = ScreenFrameLocked();
	BRect frame = window->frame;
	float w = frame.Width(), h = frame.Height();
	BPoint at = fPointer;
	at.x = std::min(at.x, screen.right - w);
	at.y = std::min(at.y, screen.bottom - h);
	at.x = std::max(at.x, screen.left);
	at.y = std::max(at.y, screen.top);
	frame.OffsetTo(at);
	window->frame = frame;
	wl_subsurface_set_position(window->subsurface, (int32_t)frame.left, (int32_t)frame.top);
	wl_surface_commit(fOverlay->surface);
	PostFrame(window, frame);
}

void WaylandDisplay::PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (self->fPointerSurface == surface)
		self->fPointerSurface = NULL;
}

void WaylandDisplay::PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (self->fPointerSurface == NULL)
		return;
	self->SetPointer(self->fPointerSurface, sx, sy);
	self->RoutePointer(B_MOUSE_MOVED);
}

void WaylandDisplay::PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t,
	uint32_t button, uint32_t state)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	self->fInputSerial = serial;
	uint32 bit = button_bit(button);
	if (bit == 0)
		return;
	bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
	{
		std::lock_guard<std::mutex> lock(self->fPointerLock);
		if (down)
			self->fButtons |= bit;
		else
			self->fButtons &= ~bit;
	}
	self->RoutePointer(down ? B_MOUSE_DOWN : B_MOUSE_UP);
}

void WaylandDisplay::PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	WaylandWindow* target = self->fGrab != NULL ? self->fGrab : self->WindowOf(self->fPointerSurface);
	if (target == NULL)
		return;
	// Compositors report about 10 units per wheel notch; one notch is one
	// step for us, as a wheel button press is on X11.
	float steps = (float)wl_fixed_to_double(value) / 10.0f;
	if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
		self->PostWheel(target, 0, steps, self->fKeyboard.Modifiers());
	else
		self->PostWheel(target, steps, 0, self->fKeyboard.Modifiers());
}

void WaylandDisplay::KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
		self->fKeyboard.SetKeymap(fd, size);
	close(fd);
}

void WaylandDisplay::KeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface,
	wl_array*)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	self->fInputSerial = serial;
	self->fKeyboardSurface = surface;
}

void WaylandDisplay::KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (self->fKeyboardSurface == surface)
		self->fKeyboardSurface = NULL;
	self->StopRepeat();
}

WaylandWindow* WaylandDisplay::KeyTarget()
{
	if (fGrab != NULL)
		return fGrab;
	return WindowOf(fKeyboardSurface);
}

void WaylandDisplay::KeyboardKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key,
	uint32_t state)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	self->fInputSerial = serial;
	bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
	Keyboard::Key translated = self->fKeyboard.Translate(key, press);
	if (press && translated.repeats && !translated.bytes.empty())
		self->StartRepeat(key);
	else if (!press && key == self->fRepeatKey)
		self->StopRepeat();
	WaylandWindow* target = self->KeyTarget();
	if (target == NULL || translated.bytes.empty())
		return;
	self->PostKey(target, press ? B_KEY_DOWN : B_KEY_UP, translated.bytes.c_str(),
		translated.rawChar, (int32)key + 8, translated.modifiers);
}

void WaylandDisplay::KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
	uint32_t latched, uint32_t locked, uint32_t group)
{
	static_cast<WaylandDisplay*>(data)->fKeyboard.SetModifiers(depressed, latched, locked, group);
}

void WaylandDisplay::KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	self->fRepeatRate = rate;
	self->fRepeatDelay = delay;
}

void WaylandDisplay::StartRepeat(uint32 key)
{
	fRepeatKey = key;
	if (fRepeatTimer < 0 || fRepeatRate <= 0)
		return;
	itimerspec spec = {};
	spec.it_value.tv_sec = fRepeatDelay / 1000;
	spec.it_value.tv_nsec = (fRepeatDelay % 1000) * 1000000L;
	long interval = 1000000000L / fRepeatRate;
	spec.it_interval.tv_sec = interval / 1000000000L;
	spec.it_interval.tv_nsec = interval % 1000000000L;
	timerfd_settime(fRepeatTimer, 0, &spec, NULL);
}

void WaylandDisplay::StopRepeat()
{
	fRepeatKey = 0;
	if (fRepeatTimer < 0)
		return;
	itimerspec spec = {};
	timerfd_settime(fRepeatTimer, 0, &spec, NULL);
}

void WaylandDisplay::RepeatKey()
{
	uint64_t expirations = 0;
	if (read(fRepeatTimer, &expirations, sizeof(expirations)) != sizeof(expirations))
		return;
	if (fRepeatKey == 0)
		return;
	WaylandWindow* target = KeyTarget();
	Keyboard::Key translated = fKeyboard.Translate(fRepeatKey, true);
	if (target == NULL || translated.bytes.empty())
		return;
	PostKey(target, B_KEY_DOWN, translated.bytes.c_str(), translated.rawChar,
		(int32)fRepeatKey + 8, translated.modifiers);
}

}  // namespace platform::wayland
