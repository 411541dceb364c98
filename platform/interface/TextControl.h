// BTextControl: a one-line UTF-8 text field with an optional label to its
// left. It keeps a caret and a selection; the keyboard edits (typing,
// Backspace, Delete, Left/Right/Home/End with Shift to select, Ctrl+A) and
// the mouse places the caret, drags a selection and selects a word on a
// double click. Positions are byte offsets that always lie on code point
// boundaries. Enter sends the message when there is one; Tab is the window's
// (it moves the focus on to the next control).
#pragma once

#include <string>

#include <Control.h>

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	// Replaces the text (NULL clears it), puts the caret at its end and
	// clears the selection; sends nothing.
	virtual void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return (int32)fText.size(); }

	// Where the text field starts, from the left of the control; 0 without
	// a label.
	void SetDivider(float divider);
	float Divider() const { return fDivider; }
	void SetAlignment(alignment forLabel, alignment forText);

	// Selection in bytes, snapped to code point boundaries; start == end is
	// a caret.
	void Select(int32 start, int32 end);
	void SelectAll() { Select(0, TextLength()); }
	void GetSelection(int32* start, int32* end) const;
	int32 CaretOffset() const { return fCaret; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void SetEnabled(bool enabled) override;
	void FrameResized(float width, float height) override;

private:
	BRect FieldFrame() const;
	BRect TextRect() const;
	int32 OffsetAt(float x) const;
	float XAt(int32 offset) const;
	int32 PreviousOffset(int32 offset) const;
	int32 NextOffset(int32 offset) const;
	void InsertText(const char* bytes, int32 length);
	void DeleteRange(int32 start, int32 end);
	// Moves the caret; with `extend` the selection follows from its anchor.
	void MoveCaret(int32 offset, bool extend);
	void ScrollToCaret();
	void SelectWordAt(int32 offset);
	// The selection offered as the clipboard's or the primary selection's
	// text, and that text inserted at the caret (platform::Display's
	// Selection values).
	void OfferSelection(int32 which);
	void Paste(int32 which);

	std::string fText;
	float fDivider;
	alignment fLabelAlignment;
	alignment fTextAlignment;
	int32 fAnchor;	// the fixed end of the selection
	int32 fCaret;	// the moving end, where the caret is drawn
	float fScrollX;	// text pixels hidden on the left
	bool fDragging;
};
