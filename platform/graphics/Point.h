// A point in a view's or the screen's coordinate space. Plain layout of two
// floats: messages and bitmaps copy it as bytes.
#pragma once

#include <SupportDefs.h>

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0.0f), y(0.0f) {}
	constexpr BPoint(float px, float py) : x(px), y(py) {}

	void Set(float px, float py) { x = px; y = py; }

	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint& operator+=(const BPoint& other) { x += other.x; y += other.y; return *this; }
	BPoint& operator-=(const BPoint& other) { x -= other.x; y -= other.y; return *this; }
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }

	// Prints "BPoint(x:…, y:…)" and a newline to standard output.
	void PrintToStream() const;
};

inline constexpr BPoint B_ORIGIN(0.0f, 0.0f);
