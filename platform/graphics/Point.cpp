// BPoint's out-of-line part: printing.
#include <Point.h>

#include <cstdio>

void
BPoint::PrintToStream() const
{
	printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}
