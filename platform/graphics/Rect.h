// An axis-aligned rectangle given by its edges, all inclusive, as the
// interface's fixed frames are. Plain layout of four floats (left, top,
// right, bottom): messages copy it as bytes.
#pragma once

#include <Point.h>

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// The default rectangle is invalid (right < left), as an unset frame.
	constexpr BRect() : left(0.0f), top(0.0f), right(-1.0f), bottom(-1.0f) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	// Distances between the edges: a rectangle from 0 to 31 has Width() 31
	// and covers 32 pixels (IntegerWidth() + 1).
	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	bool IsValid() const { return left <= right && top <= bottom; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }

	void SetLeftTop(BPoint p) { left = p.x; top = p.y; }
	void SetRightBottom(BPoint p) { right = p.x; bottom = p.y; }

	// Positive insets shrink the rectangle on every side, negative ones grow it.
	BRect& InsetBy(float dx, float dy);
	BRect& InsetBy(BPoint delta) { return InsetBy(delta.x, delta.y); }
	BRect InsetByCopy(float dx, float dy) const;
	BRect InsetByCopy(BPoint delta) const { return InsetByCopy(delta.x, delta.y); }

	BRect& OffsetBy(float dx, float dy);
	BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetByCopy(BPoint delta) const { return OffsetByCopy(delta.x, delta.y); }
	// Moves the rectangle so that its left-top corner is at (x, y).
	BRect& OffsetTo(float x, float y);
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect OffsetToCopy(float x, float y) const;
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	// Edges count as inside.
	bool Contains(BPoint p) const;
	bool Contains(BRect r) const;
	bool Intersects(BRect r) const;

	// Intersection; invalid when the two do not meet.
	BRect operator&(BRect r) const;
	// The smallest rectangle holding both.
	BRect operator|(BRect r) const;

	bool operator==(BRect r) const;
	bool operator!=(BRect r) const { return !(*this == r); }

	// Prints "BRect(l:…, t:…, r:…, b:…)" and a newline to standard output.
	void PrintToStream() const;
};
