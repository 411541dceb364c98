// BRect's geometry: insetting, offsetting, containment and the set
// operations, all on inclusive edges.
#include <Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

int32
BRect::IntegerWidth() const
{
	return (int32)std::ceil(right - left);
}

int32
BRect::IntegerHeight() const
{
	return (int32)std::ceil(bottom - top);
}

BRect&
BRect::InsetBy(float dx, float dy)
{
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
	return *this;
}

BRect
BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.InsetBy(dx, dy);
}

BRect&
BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
	return *this;
}

BRect
BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.OffsetBy(dx, dy);
}

BRect&
BRect::OffsetTo(float x, float y)
{
	return OffsetBy(x - left, y - top);
}

BRect
BRect::OffsetToCopy(float x, float y) const
{
	BRect copy(*this);
	return copy.OffsetTo(x, y);
}

bool
BRect::Contains(BPoint p) const
{
	return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool
BRect::Contains(BRect r) const
{
	return IsValid() && r.IsValid() && r.left >= left && r.right <= right
		&& r.top >= top && r.bottom <= bottom;
}

bool
BRect::Intersects(BRect r) const
{
	return IsValid() && r.IsValid() && (*this & r).IsValid();
}

BRect
BRect::operator&(BRect r) const
{
	return BRect(std::max(left, r.left), std::max(top, r.top),
		std::min(right, r.right), std::min(bottom, r.bottom));
}

BRect
BRect::operator|(BRect r) const
{
	// An invalid operand adds nothing, so a union can start from BRect().
	if (!IsValid())
		return r;
	if (!r.IsValid())
		return *this;
	return BRect(std::min(left, r.left), std::min(top, r.top),
		std::max(right, r.right), std::max(bottom, r.bottom));
}

bool
BRect::operator==(BRect r) const
{
	return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

void
BRect::PrintToStream() const
{
	printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
