// The scene: filled, striped, outlined and clipped shapes, a colour-mapped
// icon drawn over a background and text.
#include "SceneWindow.h"

#include <cstring>

#include <Bitmap.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

namespace {

class SceneView : public BView {
public:
	SceneView(BRect frame, std::function<void(BPoint, int32)> onDown)
		: BView(frame, "scene", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fOnDown(onDown),
		  fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		SetViewColor(216, 216, 216);
		uint8* bits = (uint8*)fIcon.Bits();
		uint8 orange = BScreen().IndexForColor(255, 163, 0);
		for (int32 y = 0; y < 16; y++)
			for (int32 x = 0; x < 16; x++)
				bits[y * fIcon.BytesPerRow() + x] = (x + y) % 4 == 0 ? 255 : orange;
	}

	void Draw(BRect) override
	{
		SetHighColor(200, 0, 0);
		FillRect(BRect(10, 10, 49, 49));
		const pattern stripes = {{0x0f, 0x1e, 0x3c, 0x78, 0xf0, 0xe1, 0xc3, 0x87}};
		SetHighColor(0, 0, 0);
		SetLowColor(255, 255, 255);
		FillRect(BRect(60, 10, 109, 29), stripes);
		StrokeRect(BRect(60, 35, 109, 49));
		StrokeLine(BPoint(120, 10), BPoint(180, 49));
		SetDrawingMode(B_OP_OVER);
		DrawBitmap(&fIcon, BPoint(150, 10));
		SetDrawingMode(B_OP_COPY);
		SetHighColor(0, 0, 128);
		DrawString("Huemark Ag", BPoint(10, 80));
		SetHighColor(0, 128, 0);
		FillEllipse(BRect(120, 60, 180, 100));
	}

	void MouseDown(BPoint where) override
	{
		int32 buttons = 0;
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		if (fOnDown)
			fOnDown(where, buttons);
	}

private:
	std::function<void(BPoint, int32)> fOnDown;
	BBitmap fIcon;
};

}  // namespace

SceneWindow::SceneWindow(std::function<void(BPoint, int32)> onDown)
	: BWindow(BRect(kLeft, kTop, kLeft + 199, kTop + 119), "Scene", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
{
	AddChild(new SceneView(Bounds(), onDown));
}
