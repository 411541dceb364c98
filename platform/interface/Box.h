// BBox: a view that groups others inside a border (none, a plain line or
// the etched fancy frame), with an optional label in its top edge.
#pragma once

#include <string>

#include <View.h>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = NULL,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);
	virtual ~BBox();

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	void SetLabel(const char* label);
	const char* Label() const { return fHasLabel ? fLabel.c_str() : NULL; }

	void Draw(BRect updateRect) override;
	// Takes the parent's view colour, so the box sits on its background.
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;

private:
	border_style fBorder;
	std::string fLabel;
	bool fHasLabel;
};
