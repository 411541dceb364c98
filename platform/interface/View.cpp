// BView: construction, the view tree and its window, drawing state (flags,
// font), focus, visibility and input, and the hooks. Geometry lives in
// ViewGeometry.cpp, the drawing calls in ViewDrawing.cpp.
#include <View.h>

#include <algorithm>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>
#include <Window.h>

#include "Display.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name), fFrame(frame), fScrollOrigin(0, 0), fResizingMode(resizingMode),
	  fFlags(flags), fParent(NULL), fWindow(NULL), fHidden(false),
	  fViewColor(make_color(255, 255, 255)), fHighColor(make_color(0, 0, 0)),
	  fLowColor(make_color(255, 255, 255)), fDrawingMode(B_OP_COPY), fPenSize(1),
	  fPenLocation(0, 0), fFont(*be_plain_font)
{
}

BView::~BView()
{
	// Deleting a view that is still in a tree would leave its parent with a
	// dangling child; take it out first.
	if (fParent != NULL)
		fParent->RemoveChild(this);
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		fChildren.pop_back();
		child->fParent = NULL;
		delete child;
	}
}

// --- tree -------------------------------------------------------------------

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child->fParent != NULL || child == this)
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before == NULL ? fChildren.end() : at, child);
	child->fParent = this;
	if (fWindow != NULL) {
		child->AttachTo(fWindow);
		child->CallAllAttached();
		child->Invalidate();
	}
}

bool BView::RemoveChild(BView* child)
{
	auto it = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == NULL || it == fChildren.end())
		return false;
	BWindow* window = fWindow;
	if (window != NULL) {
		window->InvalidateWindowRect(child->VisibleWindowRect());
		child->CallAllDetached();
		child->DetachFrom(window);
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = NULL;
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != NULL && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return NULL;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	return it == list.end() || it + 1 == list.end() ? NULL : *(it + 1);
}

BView* BView::PreviousSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	return it == list.end() || it == list.begin() ? NULL : *(it - 1);
}

BView* BView::Parent() const
{
	// The window's own root view is an implementation detail: views added
	// to the window directly have no parent.
	if (fParent != NULL && fWindow != NULL && fParent == fWindow->fTopView)
		return NULL;
	return fParent;
}

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	for (BView* child : fChildren) {
		if (strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

void BView::AttachTo(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	if (fFlags & B_PULSE_NEEDED)
		window->PulseViewsChanged(1);
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AttachTo(window);
}

void BView::CallAllAttached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->CallAllAttached();
	AllAttached();
}

void BView::CallAllDetached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->CallAllDetached();
	AllDetached();
}

void BView::DetachFrom(BWindow* window)
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachFrom(window);
	DetachedFromWindow();
	window->ViewDetaching(this);
	window->RemoveHandler(this);
	if (fFlags & B_PULSE_NEEDED)
		window->PulseViewsChanged(-1);
	fWindow = NULL;
}

void BView::SetFlags(uint32 flags)
{
	bool pulsed = (fFlags & B_PULSE_NEEDED) != 0;
	fFlags = flags;
	bool pulses = (fFlags & B_PULSE_NEEDED) != 0;
	// The window runs its pulse timer only while some view needs it.
	if (fWindow != NULL && pulses != pulsed)
		fWindow->PulseViewsChanged(pulses ? 1 : -1);
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	if (mask & B_FONT_FAMILY_AND_STYLE)
		fFont.SetFace(font->Face());
	if (mask & B_FONT_SIZE)
		fFont.SetSize(font->Size());
}

// --- input ------------------------------------------------------------------

void BView::GetMouse(BPoint* where, uint32* buttons, bool checkQueue)
{
	BPoint screen;
	uint32 held = 0;
	if (platform::Display::Get()->GetPointer(&screen, &held) != B_OK)
		screen = BPoint(0, 0);
	if (where != NULL)
		*where = ConvertFromScreen(screen);
	if (buttons != NULL)
		*buttons = held;
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	if (focus) {
		BView* previous = fWindow->fFocus;
		if (previous == this)
			return;
		// The previous view is told while it still is the focus, so its
		// MakeFocus sees the change and redraws without its focus mark.
		if (previous != NULL)
			previous->MakeFocus(false);
		fWindow->fFocus = this;
	} else if (fWindow->fFocus == this) {
		fWindow->fFocus = NULL;
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->fFocus == this;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == NULL)
		return B_NO_INIT;
	if (mask & B_POINTER_EVENTS)
		fWindow->CaptureMouse(this);
	return B_OK;
}

void BView::Hide()
{
	if (fHidden)
		return;
	if (fWindow != NULL)
		fWindow->InvalidateWindowRect(VisibleWindowRect());
	fHidden = true;
}

void BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	Invalidate();
}

BView* BView::ViewAt(BPoint windowPoint)
{
	if (fHidden || !VisibleWindowRect().Contains(windowPoint))
		return NULL;
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
		if (BView* hit = (*it)->ViewAt(windowPoint))
			return hit;
	return this;
}

void BView::CollectNavigable(std::vector<BView*>& list)
{
	if (fHidden)
		return;
	if (fFlags & B_NAVIGABLE)
		list.push_back(this);
	for (BView* child : fChildren)
		child->CollectNavigable(list);
}

// --- hooks ------------------------------------------------------------------

void BView::Draw(BRect updateRect) {}
void BView::MouseDown(BPoint where) {}
void BView::MouseUp(BPoint where) {}
void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {}
void BView::KeyDown(const char* bytes, int32 numBytes) {}
void BView::KeyUp(const char* bytes, int32 numBytes) {}
void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::FrameMoved(BPoint newPosition) {}
void BView::FrameResized(float newWidth, float newHeight) {}
void BView::Pulse() {}
void BView::WindowActivated(bool active) {}

void BView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED && fParent != NULL) {
		fParent->MessageReceived(message);
		return;
	}
	BHandler::MessageReceived(message);
}
