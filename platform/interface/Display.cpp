// Choosing and opening the process's display, the front buffer every
// backend keeps per window, and the input messages both backends post.
#include "Display.h"
#include "FontEngine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

namespace platform {

// --- DisplayWindow ----------------------------------------------------------

DisplayWindow::DisplayWindow(BLooper* owner, BRect frame_, const char* title_, window_type type_,
	uint32 flags_)
	: frame(frame_), title(title_ != NULL ? title_ : ""), type(type_), flags(flags_), visible(false),
	  everShown(false), minWidth(0), maxWidth(32768), minHeight(0), maxHeight(32768), fWidth(0),
	  fHeight(0), fOwner(owner)
{
}

DisplayWindow::~DisplayWindow() = default;

bool DisplayWindow::Post(BMessage* message)
{
	std::lock_guard<std::mutex> lock(fLock);
	return fOwner != NULL && fOwner->PostMessage(message) == B_OK;
}

void DisplayWindow::DetachOwner()
{
	std::lock_guard<std::mutex> lock(fLock);
	fOwner = NULL;
}

void DisplayWindow::StoreFrame(const uint32* pixels, int32 width, int32 height,
	const std::vector<BRect>& rects, float scale)
{
	std::lock_guard<std::mutex> lock(fLock);
	fPixelScale = scale;
	bool all = false;
	if (width != fWidth || height != fHeight) {
		fPixels.assign((size_t)width * height, 0x00ffffff);
		fWidth = width;
		fHeight = height;
		all = true;
	}
	auto copy = [&](int32 l, int32 t, int32 r, int32 b) {
		l = std::max<int32>(l, 0);
		t = std::max<int32>(t, 0);
		r = std::min<int32>(r, width - 1);
		b = std::min<int32>(b, height - 1);
		for (int32 y = t; y <= b && l <= r; y++)
			std::copy_n(pixels + (size_t)y * width + l, r - l + 1, &fPixels[(size_t)y * width + l]);
	};
	if (all) {
		copy(0, 0, width - 1, height - 1);
		return;
	}
	for (const BRect& rect : rects)
		copy((int32)floorf(rect.left + 0.5f), (int32)floorf(rect.top + 0.5f),
			(int32)floorf(rect.right + 0.5f), (int32)floorf(rect.bottom + 0.5f));
}

void DisplayWindow::CopyFrame(std::vector<uint32>* pixels, int32* width, int32* height) const
{
	std::lock_guard<std::mutex> lock(fLock);
	*pixels = fPixels;
	*width = fWidth;
	*height = fHeight;
}

uint32 DisplayWindow::PixelAt(int32 x, int32 y) const
{
	std::lock_guard<std::mutex> lock(fLock);
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return fPixels[(size_t)y * fWidth + x];
}

// --- Display ----------------------------------------------------------------

namespace {
std::mutex sDisplayLock;
Display* sDisplay = NULL;
std::string sDisplayError;
bool sTried = false;
const DisplayBackend* sForced = NULL;

// Filled before main by the backends' registrars, read under sDisplayLock.
std::vector<const DisplayBackend*>& backends()
{
	static auto* list = new std::vector<const DisplayBackend*>();
	return *list;
}
}  // namespace

void register_display_backend(const DisplayBackend* backend)
{
	std::lock_guard<std::mutex> lock(sDisplayLock);
	auto& list = backends();
	auto at = std::find_if(list.begin(), list.end(),
		[&](const DisplayBackend* b) { return b->priority < backend->priority; });
	list.insert(at, backend);
}

void force_display_backend(const DisplayBackend* backend)
{
	std::lock_guard<std::mutex> lock(sDisplayLock);
	sForced = backend;
}

Display* Display::TryGet(std::string* error)
{
	std::lock_guard<std::mutex> lock(sDisplayLock);
	if (!sTried) {
		sTried = true;
		if (sForced != NULL) {
			sDisplay = sForced->open(&sDisplayError);
		} else {
			// HUEMARK_DISPLAY_BACKEND=x11 (or wayland) keeps to that backend,
			// for a user whose native backend misbehaves.
			const char* only = getenv("HUEMARK_DISPLAY_BACKEND");
			if (only != NULL && only[0] == '\0')
				only = NULL;
			// The first backend that opens wins. A backend that does not
			// apply here (no Wayland session, say) says nothing; the others'
			// reasons are joined, so a failure names every display tried.
			std::string reasons;
			for (const DisplayBackend* backend : backends()) {
				if (only != NULL && strcmp(only, backend->name) != 0)
					continue;
				std::string why;
				sDisplay = backend->open(&why);
				if (sDisplay != NULL)
					break;
				if (!why.empty())
					reasons += (reasons.empty() ? "" : "; ") + why;
			}
			if (sDisplay != NULL && !reasons.empty()) {
				fprintf(stderr, "%s: %s; using the %s display instead\n",
					program_invocation_short_name, reasons.c_str(), sDisplay->Name());
			}
			if (sDisplay == NULL) {
				sDisplayError = reasons;
				if (only != NULL && reasons.empty())
					sDisplayError = std::string("HUEMARK_DISPLAY_BACKEND names no display backend "
						"this program has: ") + only;
				else if (backends().empty())
					sDisplayError = "no display backend is linked into this program";
			}
		}
		if (sDisplay != NULL) {
			sDisplayError.clear();
			// Text follows a display soon: fontconfig's configuration is
			// read meanwhile. Only once the backend is open, because the X11
			// backend sets the character type, which no other thread may
			// use while it changes.
			FontEngine::LoadConfigurationAhead();
		}
	}
	if (sDisplay == NULL && error != NULL)
		*error = sDisplayError;
	return sDisplay;
}

Display* Display::Get()
{
	std::string error;
	Display* display = TryGet(&error);
	if (display == NULL) {
		fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
		fflush(stdout);
		exit(1);
	}
	return display;
}

Display* Display::Current()
{
	std::lock_guard<std::mutex> lock(sDisplayLock);
	return sDisplay;
}

Display::~Display() = default;

BRect Display::MonitorFrame(BPoint)
{
	return ScreenFrame();
}

status_t Display::SetSelectionText(Selection, const std::string&)
{
	return B_NOT_SUPPORTED;
}

status_t Display::GetSelectionText(Selection, std::string*)
{
	return B_NOT_SUPPORTED;
}

void Display::Present(DisplayWindow* window, const uint32* pixels, int32 width, int32 height,
	const std::vector<BRect>& rects, float scale)
{
	if (window == NULL)
		return;
	window->StoreFrame(pixels, width, height, rects, scale);
	window->frameCount.fetch_add(1);
	ShowFrame(window, rects);
}

void Display::PostMouse(DisplayWindow* window, uint32 what, BPoint where, BPoint screen,
	uint32 buttons, uint32 modifiers)
{
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddPoint("screen_where", screen);
	message.AddInt32("buttons", (int32)buttons);
	message.AddInt32("modifiers", (int32)modifiers);
	if (what == B_MOUSE_DOWN) {
		// Presses of the same buttons close in time and place count up.
		std::lock_guard<std::mutex> lock(fClickLock);
		bigtime_t now = system_time();
		BPoint d = screen - fLastClickPoint;
		if (buttons == fLastClickButtons && now - fLastClickTime < 500000 && d.x * d.x + d.y * d.y <= 16)
			fClicks++;
		else
			fClicks = 1;
		fLastClickTime = now;
		fLastClickPoint = screen;
		fLastClickButtons = buttons;
		message.AddInt32("clicks", fClicks);
	}
	window->Post(&message);
}

void Display::PostWheel(DisplayWindow* window, float dx, float dy, uint32 modifiers)
{
	BMessage message(B_MOUSE_WHEEL_CHANGED);
	message.AddInt64("when", system_time());
	message.AddFloat("be:wheel_delta_x", dx);
	message.AddFloat("be:wheel_delta_y", dy);
	BPoint screen;
	uint32 buttons;
	if (GetPointer(&screen, &buttons) == B_OK)
		message.AddPoint("where", screen - window->frame.LeftTop());
	window->Post(&message);
}

void Display::PostKey(DisplayWindow* window, uint32 what, const char* bytes, int32 rawChar,
	int32 keyCode, uint32 modifiers)
{
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddString("bytes", bytes);
	for (const char* p = bytes; *p != '\0'; p++)
		message.AddInt8("byte", (int8)*p);
	message.AddInt32("raw_char", rawChar);
	message.AddInt32("key", keyCode);
	message.AddInt32("modifiers", (int32)modifiers);
	window->Post(&message);
}

void Display::PostFrame(DisplayWindow* window, BRect frame)
{
	BMessage message(kMsgDisplayFrameChanged);
	message.AddRect("frame", frame);
	window->Post(&message);
}

void Display::PostSimple(DisplayWindow* window, uint32 what)
{
	BMessage message(what);
	window->Post(&message);
}

void Display::PostActivated(DisplayWindow* window, bool active)
{
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddBool("active", active);
	window->Post(&message);
}

}  // namespace platform
