// The clipboard and the primary selection on X11: this process offers its
// text by owning CLIPBOARD or PRIMARY with a hidden window and answering
// SelectionRequest (TARGETS, UTF8_STRING, STRING, TEXT), and asks another
// owner for its text with XConvertSelection, waiting a bounded time for the
// SelectionNotify. STRING is Latin-1 (ICCCM), so our text is converted
// for a program that asks for it, and an owner that offers only STRING is
// asked for it after UTF8_STRING is refused. Texts that the owner would
// send in pieces (INCR, above the server's request size) are refused
// rather than half read.
#include <climits>
#include <chrono>
#include <future>

#include <X11/Xatom.h>

#include <Utf8.h>

#include "X11Display.h"

namespace platform {

namespace {

// A program that never answers must not freeze a text field for long.
constexpr auto kAnswerWait = std::chrono::seconds(2);

// Characters beyond Latin-1 have no STRING form; they become '?'.
std::string latin1_from_utf8(const std::string& text)
{
	std::string out;
	const char* p = text.data();
	const char* end = p + text.size();
	while (p < end) {
		uint32 code = next_utf8(&p, end);
		out += code <= 0xff ? (char)code : '?';
	}
	return out;
}

std::string utf8_from_latin1(const char* bytes, size_t length)
{
	std::string out;
	for (size_t i = 0; i < length; i++)
		append_utf8(&out, (uint8)bytes[i]);
	return out;
}

}  // namespace

struct X11Display::SelectionAnswer {
	std::promise<std::pair<status_t, std::string>> promise;
	// UTF8_STRING was refused and STRING asked for instead.
	bool triedLatin1 = false;
};

::Window X11Display::SelectionWindow()
{
	if (fSelectionWindow == 0) {
		XSetWindowAttributes attributes = {};
		attributes.event_mask = PropertyChangeMask;
		fSelectionWindow = XCreateWindow(fDisplay, fRoot, -10, -10, 1, 1, 0, 0, InputOnly,
			CopyFromParent, CWEventMask, &attributes);
	}
	return fSelectionWindow;
}

Atom X11Display::SelectionAtom(Selection which)
{
	return which == kPrimary ? XA_PRIMARY : XInternAtom(fDisplay, "CLIPBOARD", False);
}

status_t X11Display::SetSelectionText(Selection which, const std::string& text)
{
	status_t status = B_OK;
	Call([&] {
		::Window owner = SelectionWindow();
		Atom selection = SelectionAtom(which);
		XSetSelectionOwner(fDisplay, selection, owner, CurrentTime);
		if (XGetSelectionOwner(fDisplay, selection) != owner) {
			status = B_ERROR;
			return;
		}
		fOffered[which] = text;
		fOwns[which] = true;
		XFlush(fDisplay);
	});
	return status;
}

status_t X11Display::GetSelectionText(Selection which, std::string* text)
{
	SelectionAnswer answer;
	std::future<std::pair<status_t, std::string>> result = answer.promise.get_future();
	bool waiting = false;
	Call([&] {
		if (fOwns[which]) {
			answer.promise.set_value({B_OK, fOffered[which]});
			return;
		}
		if (fPendingAnswer != NULL) {
			answer.promise.set_value({B_BUSY, std::string()});
			return;
		}
		Atom selection = SelectionAtom(which);
		if (XGetSelectionOwner(fDisplay, selection) == None) {
			answer.promise.set_value({B_OK, std::string()});
			return;
		}
		XConvertSelection(fDisplay, selection, fUtf8String,
			XInternAtom(fDisplay, "HUEMARK_SELECTION", False), SelectionWindow(), CurrentTime);
		XFlush(fDisplay);
		fPendingAnswer = &answer;
		waiting = true;
	});
	if (waiting && result.wait_for(kAnswerWait) != std::future_status::ready) {
		// Forget the request; an answer arriving later finds nobody waiting.
		bool late = false;
		Call([&] {
			late = fPendingAnswer != &answer;
			fPendingAnswer = NULL;
		});
		if (!late)
			return B_TIMED_OUT;
	}
	std::pair<status_t, std::string> got = result.get();
	if (got.first == B_OK)
		*text = std::move(got.second);
	return got.first;
}

bool X11Display::HandleSelectionEvent(XEvent& event)
{
	if (fSelectionWindow == 0)
		return false;
	switch (event.type) {
		case SelectionClear:
			if (event.xselectionclear.window != fSelectionWindow)
				return false;
			for (int which = 0; which < 2; which++)
				if (SelectionAtom((Selection)which) == event.xselectionclear.selection) {
					fOwns[which] = false;
					fOffered[which].clear();
				}
			return true;
		case SelectionRequest: {
			XSelectionRequestEvent& request = event.xselectionrequest;
			if (request.owner != fSelectionWindow)
				return false;
			XSelectionEvent reply = {};
			reply.type = SelectionNotify;
			reply.display = fDisplay;
			reply.requestor = request.requestor;
			reply.selection = request.selection;
			reply.target = request.target;
			reply.time = request.time;
			reply.property = None;
			int which = request.selection == XA_PRIMARY ? kPrimary : kClipboard;
			Atom property = request.property != None ? request.property : request.target;
			Atom targets = XInternAtom(fDisplay, "TARGETS", False);
			Atom textAtom = XInternAtom(fDisplay, "TEXT", False);
			if (fOwns[which] && request.target == targets) {
				Atom offered[] = {targets, fUtf8String, XA_STRING, textAtom};
				XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32,
					PropModeReplace, (const unsigned char*)offered, 4);
				reply.property = property;
			} else if (fOwns[which]
				&& (request.target == fUtf8String || request.target == XA_STRING
					|| request.target == textAtom)) {
				std::string text = request.target == XA_STRING ? latin1_from_utf8(fOffered[which])
															   : fOffered[which];
				Atom type = request.target == XA_STRING ? XA_STRING : fUtf8String;
				XChangeProperty(fDisplay, request.requestor, property, type, 8, PropModeReplace,
					(const unsigned char*)text.data(), (int)text.size());
				reply.property = property;
			}
			XSendEvent(fDisplay, request.requestor, False, 0, (XEvent*)&reply);
			XFlush(fDisplay);
			return true;
		}
		case SelectionNotify: {
			if (event.xselection.requestor != fSelectionWindow)
				return false;
			SelectionAnswer* answer = fPendingAnswer;
			if (answer == NULL)
				return true;
			if (event.xselection.property == None && !answer->triedLatin1) {
				// An older program may offer only Latin-1.
				answer->triedLatin1 = true;
				XConvertSelection(fDisplay, event.xselection.selection, XA_STRING,
					XInternAtom(fDisplay, "HUEMARK_SELECTION", False), fSelectionWindow, CurrentTime);
				XFlush(fDisplay);
				return true;
			}
			fPendingAnswer = NULL;
			if (event.xselection.property == None) {
				answer->promise.set_value({B_OK, std::string()});
				return true;
			}
			Atom type = None;
			int format = 0;
			unsigned long count = 0, after = 0;
			unsigned char* data = NULL;
			int got = XGetWindowProperty(fDisplay, fSelectionWindow, event.xselection.property, 0,
				LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after, &data);
			if (got != Success || type == XInternAtom(fDisplay, "INCR", False) || format != 8)
				answer->promise.set_value({B_NOT_SUPPORTED, std::string()});
			else if (type == XA_STRING)
				answer->promise.set_value({B_OK, utf8_from_latin1((const char*)data, count)});
			else
				answer->promise.set_value({B_OK, std::string((const char*)data, count)});
			if (data != NULL)
				XFree(data);
			return true;
		}
		default:
			return false;
	}
}

}  // namespace platform
