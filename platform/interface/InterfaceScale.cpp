// Reading the interface scale from the environment and the conversions
// between logical units and pixels (InterfaceScale.h).
#include "InterfaceScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

float snap_scale(double requested)
{
	if (!(requested > 0) || !std::isfinite(requested))
		return 1;
	double snapped = std::round(requested * 4) / 4;
	return (float)std::clamp(snapped, (double)kMinScale, (double)kMaxScale);
}

float scale_from_environment(const char** source)
{
	static const char* const kVariables[] = {"HUEMARK_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR"};
	for (const char* name : kVariables) {
		const char* value = getenv(name);
		if (value == NULL || value[0] == '\0')
			continue;
		char* end = NULL;
		double number = strtod(value, &end);
		if (end == value || !(number > 0))
			continue;
		if (source != NULL)
			*source = name;
		return snap_scale(number);
	}
	return 0;
}

int32 pixel_edge(float edge, float scale)
{
	// floor(x + 0.5), as the renderer has always rounded at scale 1.
	return (int32)std::floor(edge * scale + 0.5f);
}

int32 logical_index(int32 pixel, float scale)
{
	// n with pixel_edge(n) <= pixel < pixel_edge(n + 1).
	if (scale == 1)
		return pixel;
	return (int32)std::ceil((pixel + 0.5f) / scale) - 1;
}

BRect pixel_rect(BRect r, float scale)
{
	if (scale == 1)
		return BRect(std::floor(r.left + 0.5f), std::floor(r.top + 0.5f), std::floor(r.right + 0.5f),
			std::floor(r.bottom + 0.5f));
	return BRect(pixel_edge(r.left, scale), pixel_edge(r.top, scale),
		pixel_edge(r.right + 1, scale) - 1, pixel_edge(r.bottom + 1, scale) - 1);
}

BRect logical_rect(BRect p, float scale)
{
	if (scale == 1)
		return p;
	return BRect(std::round(p.left / scale), std::round(p.top / scale),
		std::round((p.right + 1) / scale) - 1, std::round((p.bottom + 1) / scale) - 1);
}

}  // namespace platform
