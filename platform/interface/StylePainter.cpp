// The classic grey look, drawn with filled rectangles and the view's text
// calls only, so every control looks the same on the X and the offscreen
// display.
#include "StylePainter.h"

#include <cmath>
#include <mutex>

#include <Bitmap.h>
#include <ColorMap.h>
#include <View.h>

namespace platform {

namespace {

// A button's label keeps this much off each side of the face: the bevel's
// column and one pixel of air.
constexpr float kButtonLabelInset = 2;
// Below this a shrunk label would no longer be legible.
constexpr float kMinimumLabelSize = 8;

rgb_color blend(rgb_color a, rgb_color b, float t)
{
	auto mix = [t](uint8 x, uint8 y) { return (uint8)std::lround(x + (y - x) * t); };
	return make_color(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

// Draws `label` in the high colour `color` and puts the colours back, so a
// control's own high colour survives the painter.
void draw_text(BView* view, const char* label, BPoint baseline, rgb_color color)
{
	if (label == NULL || label[0] == '\0')
		return;
	rgb_color oldHigh = view->HighColor();
	view->SetHighColor(color);
	view->DrawString(label, baseline);
	view->SetHighColor(oldHigh);
}

}  // namespace

void StylePainter::Fill(BView* view, BRect rect, rgb_color color)
{
	if (!rect.IsValid())
		return;
	rgb_color oldHigh = view->HighColor();
	view->SetHighColor(color);
	view->FillRect(rect);
	view->SetHighColor(oldHigh);
}

void StylePainter::HLine(BView* view, float left, float right, float y, rgb_color color)
{
	Fill(view, BRect(left, y, right, y), color);
}

void StylePainter::VLine(BView* view, float x, float top, float bottom, rgb_color color)
{
	Fill(view, BRect(x, top, x, bottom), color);
}

void StylePainter::Bevel(BView* view, BRect r, rgb_color topLeft, rgb_color bottomRight)
{
	HLine(view, r.left, r.right - 1, r.top, topLeft);
	VLine(view, r.left, r.top, r.bottom - 1, topLeft);
	HLine(view, r.left, r.right, r.bottom, bottomRight);
	VLine(view, r.right, r.top, r.bottom, bottomRight);
}

float StylePainter::CenteredBaseline(BView* view, BRect rect)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float textHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
	float pixels = rect.Height() + 1;
	return std::floor(rect.top + (pixels - textHeight) / 2 + std::ceil(fh.ascent)) - 1;
}

void StylePainter::DrawButton(BView* view, BRect frame, const char* label, const ButtonState& state)
{
	BRect r = frame;
	if (state.isDefault) {
		// The default button's outline takes one pixel of the frame on each
		// side, so a default button keeps its frame.
		Fill(view, BRect(r.left + 1, r.top, r.right - 1, r.top), kFrame);
		Fill(view, BRect(r.left + 1, r.bottom, r.right - 1, r.bottom), kFrame);
		Fill(view, BRect(r.left, r.top + 1, r.left, r.bottom - 1), kFrame);
		Fill(view, BRect(r.right, r.top + 1, r.right, r.bottom - 1), kFrame);
		r.InsetBy(1, 1);
	}
	rgb_color outline = state.enabled ? kFrame : kShadow;
	if (state.isDefault)
		outline = kDarkShadow;
	// Outline with the corner pixels left out, for a softer corner.
	HLine(view, r.left + 1, r.right - 1, r.top, outline);
	HLine(view, r.left + 1, r.right - 1, r.bottom, outline);
	VLine(view, r.left, r.top + 1, r.bottom - 1, outline);
	VLine(view, r.right, r.top + 1, r.bottom - 1, outline);
	BRect face = r.InsetByCopy(1, 1);
	if (state.pressed) {
		Fill(view, face, kShadow);
		Bevel(view, face, kDarkShadow, blend(kShadow, kFace, 0.5f));
	} else {
		Fill(view, face, state.enabled ? kFace : kPanel);
		Bevel(view, face, kShine, state.enabled ? kShadow : blend(kShadow, kPanel, 0.5f));
	}

	if (label == NULL || label[0] == '\0')
		return;
	// A label wider than the face leaves a pixel of air inside the bevel on
	// each side: it is set smaller, never cut and never over the border, so
	// fixed frames keep their text whole in any font.
	BFont oldFont;
	view->GetFont(&oldFont);
	float room = face.Width() + 1 - 2 * kButtonLabelInset;
	float width = view->StringWidth(label);
	for (float size = oldFont.Size() - 0.5f; width > room && size >= kMinimumLabelSize;
		 size -= 0.5f) {
		view->SetFontSize(size);
		width = view->StringWidth(label);
	}
	float x = std::floor(face.left + (face.Width() + 1 - width) / 2);
	float baseline = CenteredBaseline(view, face);
	if (state.pressed) {
		x += 1;
		baseline += 1;
	}
	rgb_color textColor = state.enabled ? kText : kDisabledText;
	if (state.pressed)
		textColor = kShine;
	rgb_color oldLow = view->LowColor();
	view->SetLowColor(state.pressed ? kShadow : kFace);
	draw_text(view, label, BPoint(x, baseline), textColor);
	view->SetLowColor(oldLow);
	if (state.focused && state.enabled)
		DrawFocusUnderline(view, x, x + width - 1, baseline);
	view->SetFontSize(oldFont.Size());
}

BRect StylePainter::DrawCheckBox(BView* view, BRect frame, const char* label, bool checked,
	bool pressed, bool enabled, bool focused)
{
	float size = 12;  // pixel span 13
	float top = std::floor(frame.top + (frame.Height() - size) / 2);
	BRect box(frame.left + 1, top, frame.left + 1 + size, top + size);

	Bevel(view, box, kShadow, kShine);
	BRect inner = box.InsetByCopy(1, 1);
	Bevel(view, inner, kDarkShadow, kPanel);
	BRect well = inner.InsetByCopy(1, 1);
	Fill(view, well, pressed ? kShadow : (enabled ? kFieldBackground : kPanel));

	if (checked) {
		// A tick two pixels thick: down from the left, then up to the
		// right corner.
		rgb_color mark = enabled ? kCheckMark : kDisabledText;
		float l = well.left, b = well.bottom, r = well.right, t = well.top;
		int32 steps = (int32)(r - l);
		for (int32 i = 0; i <= steps; i++) {
			float x = l + i;
			float y;
			int32 knee = steps / 3;
			if (i <= knee)
				y = b - 1 - (knee - i);
			else
				y = b - 1 - (float)(i - knee) * (b - 1 - t) / (float)(steps - knee);
			y = std::round(y);
			Fill(view, BRect(x, y - 1, x, std::min(y, b)), mark);
		}
	}

	if (label != NULL && label[0] != '\0') {
		float x = box.right + 6;
		float baseline = CenteredBaseline(view, frame);
		draw_text(view, label, BPoint(x, baseline), enabled ? kText : kDisabledText);
		if (focused && enabled)
			DrawFocusUnderline(view, x, x + view->StringWidth(label) - 1, baseline);
	}
	return box;
}

BRect StylePainter::DrawTextFieldFrame(BView* view, BRect frame, bool enabled, bool focused)
{
	Bevel(view, frame, kShadow, kShine);
	BRect inner = frame.InsetByCopy(1, 1);
	if (focused && enabled) {
		Fill(view, BRect(inner.left, inner.top, inner.right, inner.top), kFocus);
		Fill(view, BRect(inner.left, inner.bottom, inner.right, inner.bottom), kFocus);
		Fill(view, BRect(inner.left, inner.top, inner.left, inner.bottom), kFocus);
		Fill(view, BRect(inner.right, inner.top, inner.right, inner.bottom), kFocus);
	} else {
		Bevel(view, inner, kDarkShadow, kFace);
	}
	BRect text = inner.InsetByCopy(1, 1);
	Fill(view, text, enabled ? kFieldBackground : kPanel);
	return text;
}

float StylePainter::BorderSize(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return 2;
		case B_PLAIN_BORDER:
			return 1;
		default:
			return 0;
	}
}

void StylePainter::DrawBoxBorder(BView* view, BRect frame, border_style border, const char* label)
{
	if (border == B_NO_BORDER && (label == NULL || label[0] == '\0'))
		return;
	BRect r = frame;
	float labelLeft = 0, labelRight = -1;
	float baseline = 0;
	if (label != NULL && label[0] != '\0') {
		font_height fh;
		view->GetFontHeight(&fh);
		// The top edge runs through the middle of the label line.
		float ascent = std::ceil(fh.ascent);
		float descent = std::ceil(fh.descent);
		baseline = r.top + ascent;
		r.top = std::floor(r.top + (ascent + descent) / 2);
		labelLeft = r.left + 8;
		labelRight = labelLeft + view->StringWidth(label) + 4;
	}
	auto top_line = [&](float y, rgb_color color) {
		if (labelRight < labelLeft) {
			HLine(view, r.left, r.right, y, color);
		} else {
			HLine(view, r.left, labelLeft - 1, y, color);
			HLine(view, labelRight + 1, r.right, y, color);
		}
	};
	if (border == B_FANCY_BORDER) {
		// An etched frame: a shadow line with a shine line inside it.
		top_line(r.top, kShadow);
		VLine(view, r.left, r.top, r.bottom, kShadow);
		HLine(view, r.left, r.right, r.bottom - 1, kShadow);
		VLine(view, r.right - 1, r.top, r.bottom - 1, kShadow);
		top_line(r.top + 1, kShine);
		VLine(view, r.left + 1, r.top + 1, r.bottom - 1, kShine);
		HLine(view, r.left, r.right, r.bottom, kShine);
		VLine(view, r.right, r.top, r.bottom, kShine);
	} else if (border == B_PLAIN_BORDER) {
		top_line(r.top, kDarkShadow);
		VLine(view, r.left, r.top, r.bottom, kDarkShadow);
		HLine(view, r.left, r.right, r.bottom, kDarkShadow);
		VLine(view, r.right, r.top, r.bottom, kDarkShadow);
	}
	if (labelRight >= labelLeft)
		draw_text(view, label, BPoint(labelLeft + 2, baseline), kText);
}

void StylePainter::DrawScrollBarTrack(BView* view, BRect track, bool enabled)
{
	Fill(view, track, enabled ? kTrack : kPanel);
	// A shadow along the leading edges makes the track read as sunk.
	HLine(view, track.left, track.right, track.top, kShadow);
	VLine(view, track.left, track.top, track.bottom, kShadow);
}

void StylePainter::DrawTriangle(BView* view, BRect rect, ArrowDirection direction, rgb_color color)
{
	// A solid triangle 7 pixels wide and 4 high (or the transpose), centred.
	float cx = std::floor(rect.left + (rect.Width() + 1) / 2);
	float cy = std::floor(rect.top + (rect.Height() + 1) / 2);
	for (int32 i = 0; i < 4; i++) {
		switch (direction) {
			case kArrowUp:
				HLine(view, cx - i, cx + i, cy - 2 + i, color);
				break;
			case kArrowDown:
				HLine(view, cx - i, cx + i, cy + 1 - i, color);
				break;
			case kArrowLeft:
				VLine(view, cx - 2 + i, cy - i, cy + i, color);
				break;
			case kArrowRight:
				VLine(view, cx + 1 - i, cy - i, cy + i, color);
				break;
		}
	}
}

void StylePainter::DrawScrollArrow(BView* view, BRect rect, ArrowDirection direction, bool pressed,
	bool enabled)
{
	Fill(view, rect, pressed ? kShadow : kFace);
	if (pressed)
		Bevel(view, rect, kDarkShadow, kFace);
	else
		Bevel(view, rect, kShine, kDarkShadow);
	DrawTriangle(view, rect.InsetByCopy(1, 1), direction, enabled ? kFrame : kShadow);
}

void StylePainter::DrawScrollThumb(BView* view, BRect rect, orientation posture)
{
	Fill(view, rect, kFace);
	Bevel(view, rect, kShine, kDarkShadow);
	// Three grip lines across the middle of the thumb.
	float cx = std::floor(rect.left + (rect.Width() + 1) / 2);
	float cy = std::floor(rect.top + (rect.Height() + 1) / 2);
	if (posture == B_VERTICAL && rect.Height() >= 12) {
		for (int32 i = -1; i <= 1; i++) {
			HLine(view, rect.left + 3, rect.right - 3, cy + 2 * i, kShadow);
			HLine(view, rect.left + 3, rect.right - 3, cy + 2 * i + 1, kShine);
		}
	} else if (posture == B_HORIZONTAL && rect.Width() >= 12) {
		for (int32 i = -1; i <= 1; i++) {
			VLine(view, cx + 2 * i, rect.top + 3, rect.bottom - 3, kShadow);
			VLine(view, cx + 2 * i + 1, rect.top + 3, rect.bottom - 3, kShine);
		}
	}
}

void StylePainter::DrawMenuBackground(BView* view, BRect bounds)
{
	Fill(view, bounds, kMenuBackground);
	Bevel(view, bounds.InsetByCopy(1, 1), kShine, kShadow);
	Bevel(view, bounds, kDarkShadow, kFrame);
}

void StylePainter::DrawListRowBackground(BView* view, BRect frame, bool selected)
{
	Fill(view, frame, selected ? kSelection : kFieldBackground);
}

void StylePainter::DrawColumnHeader(BView* view, BRect frame, const char* title)
{
	Fill(view, frame, kFace);
	Bevel(view, frame, kShine, kShadow);
	view->SetHighColor(kText);
	view->SetLowColor(kFace);
	view->DrawString(title, BPoint(frame.left + 4, CenteredBaseline(view, frame)));
}

void StylePainter::DrawMenuItemBackground(BView* view, BRect frame, bool highlighted)
{
	Fill(view, frame, highlighted ? kMenuSelection : kMenuBackground);
}

void StylePainter::DrawMenuSeparator(BView* view, BRect frame)
{
	float y = std::floor(frame.top + (frame.Height() + 1) / 2) - 1;
	Fill(view, frame, kMenuBackground);
	HLine(view, frame.left + 3, frame.right - 3, y, kShadow);
	HLine(view, frame.left + 3, frame.right - 3, y + 1, kShine);
}

void StylePainter::DrawMenuMark(BView* view, BRect margin, bool highlighted)
{
	// A small filled diamond, the mark of the chosen item of a radio menu.
	float cx = std::floor(margin.left + (margin.Width() + 1) / 2);
	float cy = std::floor(margin.top + (margin.Height() + 1) / 2);
	rgb_color color = highlighted ? kText : kCheckMark;
	for (int32 i = 0; i <= 3; i++)
		HLine(view, cx - (3 - i), cx + (3 - i), cy - i, color);
	for (int32 i = 1; i <= 3; i++)
		HLine(view, cx - (3 - i), cx + (3 - i), cy + i, color);
}

void StylePainter::DrawFocusUnderline(BView* view, float left, float right, float baseline)
{
	HLine(view, left, right, baseline + 2, kFocus);
}

namespace {

// Icon shapes, tested at pixel centres of a 32×32 grid.
bool in_circle(float x, float y, float cx, float cy, float r)
{
	return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool in_triangle(float x, float y)
{
	// Apex at (16, 2), base from (1, 30) to (31, 30).
	if (y < 2 || y > 30)
		return false;
	float half = (y - 2) * 15.0f / 28.0f;
	return x >= 16 - half && x <= 16 + half;
}

bool in_octagon(float x, float y)
{
	float dx = std::fabs(x - 16), dy = std::fabs(y - 16);
	return dx <= 14 && dy <= 14 && dx + dy <= 20;
}

BBitmap* build_icon(int32 kind)
{
	const ColorMap& map = ColorMap::Instance();
	BBitmap* icon = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
	if (icon->InitCheck() != B_OK) {
		delete icon;
		return NULL;
	}
	uint8* bits = (uint8*)icon->Bits();
	int32 bpr = icon->BytesPerRow();
	uint8 outline = map.IndexForColor(0, 0, 0);
	uint8 white = map.IndexForColor(255, 255, 255);
	uint8 fill, glyph;
	auto inside = [kind](float x, float y) {
		switch (kind) {
			case 1:
				return in_circle(x, y, 16, 16, 14.5f);
			case 2:
				// A bulb: a round glass over a narrow base.
				return in_circle(x, y, 16, 13, 11.5f)
					|| (x >= 11 && x <= 21 && y >= 20 && y <= 30);
			case 3:
				return in_triangle(x, y);
			default:
				return in_octagon(x, y);
		}
	};
	switch (kind) {
		case 1:
			fill = map.IndexForColor(48, 96, 216);
			glyph = white;
			break;
		case 2:
			fill = map.IndexForColor(255, 224, 48);
			glyph = map.IndexForColor(128, 128, 128);
			break;
		case 3:
			fill = map.IndexForColor(255, 204, 0);
			glyph = outline;
			break;
		default:
			fill = map.IndexForColor(216, 24, 24);
			glyph = white;
			break;
	}
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 32; x++) {
			float px = x + 0.5f, py = y + 0.5f;
			uint8 index = B_TRANSPARENT_MAGIC_CMAP8;
			if (inside(px, py)) {
				bool edge = !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1)
					|| !inside(px, py + 1);
				index = edge ? outline : fill;
			}
			bits[y * bpr + x] = index;
		}
	}
	auto rect = [&](int32 l, int32 t, int32 r, int32 b, uint8 index) {
		for (int32 y = t; y <= b; y++)
			for (int32 x = l; x <= r; x++)
				bits[y * bpr + x] = index;
	};
	switch (kind) {
		case 1:  // "i": a dot over a stem
			rect(14, 7, 17, 10, glyph);
			rect(14, 13, 17, 24, glyph);
			rect(12, 24, 19, 25, glyph);
			break;
		case 2:  // the bulb's screw base in grey bands
			rect(12, 22, 20, 23, glyph);
			rect(12, 26, 20, 27, glyph);
			break;
		case 3:  // "!"
			rect(15, 10, 17, 21, glyph);
			rect(15, 24, 17, 26, glyph);
			break;
		default:  // a white bar across the stop sign
			rect(7, 14, 24, 18, glyph);
			break;
	}
	return icon;
}

}  // namespace

const BBitmap* StylePainter::AlertIcon(int32 kind)
{
	static std::mutex lock;
	static BBitmap* icons[5] = {};
	if (kind < 1 || kind > 4)
		return NULL;
	std::lock_guard<std::mutex> guard(lock);
	if (icons[kind] == NULL)
		icons[kind] = build_icon(kind);
	return icons[kind];
}

}  // namespace platform
