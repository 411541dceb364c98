// The scan's progress bar.
#include "ScanProgress.h"

#include <algorithm>
#include <cmath>

#include <StylePainter.h>

using platform::StylePainter;

ScanProgress::ScanProgress(BRect frame, const char* name, uint32 resizingMode)
	:
	BView(frame, name, resizingMode, B_WILL_DRAW),
	fFraction(0)
{
	SetViewColor(StylePainter::kPanel);
}

void ScanProgress::SetProgress(int64 done, int64 total)
{
	float fraction = total > 0 ? std::clamp((float)done / (float)total, 0.0f, 1.0f) : 0;
	// Redraw only when the bar moves by a pixel or more.
	float width = Bounds().Width() - 2;
	if (std::floor(fraction * width) == std::floor(fFraction * width))
		return;
	fFraction = fraction;
	Invalidate();
}

void ScanProgress::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	StylePainter::Bevel(this, bounds, StylePainter::kShadow, StylePainter::kShine);
	BRect inside = bounds.InsetByCopy(1, 1);
	StylePainter::Fill(this, inside, StylePainter::kFieldBackground);
	if (fFraction > 0) {
		BRect bar = inside;
		bar.right = bar.left + std::floor(fFraction * (inside.Width() + 1)) - 1;
		if (bar.IsValid())
			StylePainter::Fill(this, bar, StylePainter::kFocus);
	}
}
