// BView: a rectangle of a window that draws itself and takes input. Views
// form a tree under their window; each draws in its own coordinate system,
// clipped to its frame and its parents' frames, and children draw over
// their parents.
//
// Threads: a view attached to a window is used only by the thread holding
// that window's lock (the window's thread while it runs, or the thread that
// constructed the window before its first Show). A detached view belongs to
// whoever made it. Drawing calls made outside Draw() (from Pulse, say) paint
// into the window's buffer at once and are presented at the end of the
// window's current turn.
#pragma once

#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

class BBitmap;
class BMessage;
class BWindow;

namespace platform {
class Canvas;
}

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Deletes the children. A view must be removed from its parent (or
	// window) before it is deleted.
	virtual ~BView();

	// --- tree ---------------------------------------------------------
	// Takes ownership of `child`. `before` is a sibling to insert in front
	// of, NULL to append.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const { return (int32)fChildren.size(); }
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const;
	// Searches this view's subtree (not this view) by name.
	BView* FindView(const char* name) const;
	BWindow* Window() const { return fWindow; }

	// --- geometry -----------------------------------------------------
	// Frame in the parent's coordinates; Bounds in the view's own, with its
	// left-top at the scrolling origin (0, 0 unless scrolled).
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void ResizeBy(float dw, float dh);
	void ResizeTo(float width, float height);
	void ScrollBy(float dx, float dy);
	void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }

	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;
	// Window content coordinates.
	BPoint ConvertToWindow(BPoint point) const;
	BRect ConvertToWindow(BRect rect) const;
	BPoint ConvertFromWindow(BPoint point) const;
	BRect ConvertFromWindow(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;

	// --- flags --------------------------------------------------------
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	// --- state for drawing ----------------------------------------------
	// The view colour fills the view before Draw; B_TRANSPARENT_COLOR means
	// nothing is filled. The default is white.
	void SetViewColor(rgb_color color) { fViewColor = color; }
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(make_color(r, g, b, a)); }
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color) { fHighColor = color; }
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(make_color(r, g, b, a)); }
	rgb_color HighColor() const { return fHighColor; }
	void SetLowColor(rgb_color color) { fLowColor = color; }
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(make_color(r, g, b, a)); }
	rgb_color LowColor() const { return fLowColor; }
	// B_OP_COPY, B_OP_OVER and B_OP_ALPHA are drawn as such; other modes
	// draw like B_OP_COPY.
	void SetDrawingMode(drawing_mode mode) { fDrawingMode = mode; }
	drawing_mode DrawingMode() const { return fDrawingMode; }
	void SetPenSize(float size) { fPenSize = size < 1 ? 1 : size; }
	float PenSize() const { return fPenSize; }
	void MovePenTo(BPoint where) { fPenLocation = where; }
	void MovePenTo(float x, float y) { fPenLocation = BPoint(x, y); }
	void MovePenBy(float dx, float dy) { fPenLocation += BPoint(dx, dy); }
	BPoint PenLocation() const { return fPenLocation; }

	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const { *font = fFont; }
	void SetFontSize(float size) { fFont.SetSize(size); }
	void GetFontHeight(font_height* height) const { fFont.GetHeight(height); }
	float StringWidth(const char* string) const { return fFont.StringWidth(string); }
	float StringWidth(const char* string, int32 length) const { return fFont.StringWidth(string, length); }

	// --- drawing ------------------------------------------------------
	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint end, pattern p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	// B_CMAP8 goes through the system colour map; index 255 is left out
	// under B_OP_OVER and B_OP_ALPHA. 32-bit bitmaps: B_OP_OVER skips
	// B_TRANSPARENT_COLOR pixels, B_OP_ALPHA blends by alpha. A source and
	// destination of different sizes scale to the nearest pixel.
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmap(const BBitmap* bitmap);  // at the pen location
	// Draws UTF-8 text in the high colour with its baseline starting at
	// `where` (or the pen location) and moves the pen past it.
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string);
	void DrawString(const char* string, int32 length, BPoint where);
	void DrawString(const char* string, int32 length);

	// Asks for the view to be drawn again at the end of the window's turn.
	void Invalidate();
	void Invalidate(BRect rect);
	// Presents whatever was drawn so far (draws are otherwise presented at
	// the end of the window's turn).
	void Flush() const;
	void Sync() const;

	// --- input --------------------------------------------------------
	// The pointer's position in this view's coordinates and the buttons
	// held, asked of the display at the moment of the call. `checkQueue` is
	// accepted for compatibility; the position is always the current one.
	void GetMouse(BPoint* where, uint32* buttons, bool checkQueue = true);
	// Focusing a view takes the focus from the view that had it (which
	// gets MakeFocus(false)); overrides call the base.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;
	// With B_POINTER_EVENTS every pointer message goes to this view until
	// all buttons are up (valid only while handling a mouse down).
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	bool IsHidden() const { return fHidden; }
	void Hide();
	void Show();

	// --- hooks --------------------------------------------------------
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void Pulse();
	virtual void WindowActivated(bool active);
	// The wheel message goes to the parent when a view does not take it.
	void MessageReceived(BMessage* message) override;

private:
	friend class BWindow;

	void AttachTo(BWindow* window);
	void DetachFrom(BWindow* window);
	void CallAllAttached();
	void CallAllDetached();
	// Moves and resizes children as their resizing modes say after this
	// view changed size by (dw, dh).
	void LayoutChildren(float dw, float dh);
	void SetFrameInternal(BRect frame, bool notify);
	// Visible part of the view in window coordinates (its frame clipped by
	// every ancestor); invalid when nothing shows.
	BRect VisibleWindowRect() const;
	// Window coordinates of this view's (0, 0).
	BPoint OriginInWindow() const;
	// Sets the canvas up for a drawing call; false when there is nothing to
	// draw into.
	bool BeginDraw(platform::Canvas** canvas, BRect* clip) const;
	void EndDraw(BRect clip) const;
	BView* ViewAt(BPoint windowPoint);
	void CollectNavigable(std::vector<BView*>& list);

	BRect fFrame;
	BPoint fScrollOrigin;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	BWindow* fWindow;
	std::vector<BView*> fChildren;
	bool fHidden;

	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	drawing_mode fDrawingMode;
	float fPenSize;
	BPoint fPenLocation;
	BFont fFont;
};
