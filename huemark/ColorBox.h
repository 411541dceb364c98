// A swatch showing one colour in a 2-unit frame. The colour lives only in the
// inner view's view colour; the swatch ignores input.
#pragma once

#include <Box.h>
#include <GraphicsDefs.h>

class BView;

class ColorBox : public BBox {
public:
	ColorBox(BRect frame, rgb_color color);
	virtual ~ColorBox();

	virtual void AttachedToWindow();
	virtual void MouseDown(BPoint where);

	void SetColor(rgb_color color);
	rgb_color GetColor() const;

private:
	BView* fColorView;
};
