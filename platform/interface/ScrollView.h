// BScrollView: wraps a target view in a border with scroll bars beside it.
// The scroll view takes the target's place: its frame is the target's
// frame grown by the border on every side and by the bars' width, and the
// target moves inside it.
#pragma once

#include <InterfaceDefs.h>
#include <View.h>

class BScrollBar;

class BScrollView : public BView {
public:
	// The target must not have a parent yet; it becomes the scroll view's
	// child.
	BScrollView(const char* name, BView* target,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0,
		bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);
	virtual ~BScrollView();

	// The bar of that orientation, or NULL when there is none.
	BScrollBar* ScrollBar(orientation posture) const;
	BView* Target() const { return fTarget; }
	border_style Border() const { return fBorder; }

	void Draw(BRect updateRect) override;
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;
	// Wheel turns over the target reach the scroll view (the target takes
	// none); they go on to the vertical bar.
	void MessageReceived(BMessage* message) override;

private:
	BView* fTarget;
	BScrollBar* fHorizontal;
	BScrollBar* fVertical;
	border_style fBorder;
};
