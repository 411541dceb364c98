// The interface scale: how many screen pixels one logical unit takes.
// Frames, sizes, fonts and input are logical everywhere in the window kit;
// only the renderer (Canvas) and the display backends see pixels, and they
// convert with the functions below so that every rectangle maps to the
// same pixels wherever it is converted (no seams at fractional scales).
//
// Where the scale comes from is decided once per backend: the variables read
// here win everywhere (scale_from_environment), then the X11 backend reads
// the Xft.dpi resource, the Wayland backend the scale of the output a
// surface is on, and the offscreen display takes what the test set.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

namespace platform {

// The scales the interface draws at: 1 to 4 in steps of a quarter.
constexpr float kMinScale = 1;
constexpr float kMaxScale = 4;

// A requested scale made one the renderer draws at: to the nearest quarter
// (1.1 → 1, 1.2 → 1.25, 1.4 → 1.5), never below 1 nor above 4; anything
// that is not a positive number is 1.
float snap_scale(double requested);

// HUEMARK_SCALE, else GDK_SCALE, else QT_SCALE_FACTOR, snapped; 0 when none
// is set to a number. `source` (may be NULL) gets the variable's name.
float scale_from_environment(const char** source = NULL);

// The first pixel of logical coordinate `edge` (a pixel boundary):
// logical pixel n covers pixels [pixel_edge(n), pixel_edge(n + 1)).
int32 pixel_edge(float edge, float scale);
// The logical pixel that pixel `pixel` belongs to (the inverse of
// pixel_edge for whole units).
int32 logical_index(int32 pixel, float scale);
// Pixels needed for `count` logical pixels.
inline int32 pixel_extent(int32 count, float scale) { return pixel_edge((float)count, scale); }
// The pixels a logical rectangle covers, both edges included; at scale 1
// this is rounding each edge to the nearest whole pixel.
BRect pixel_rect(BRect logical, float scale);
// The logical rectangle of whole units nearest to a rectangle of pixels
// (both edges included): the inverse of pixel_rect for whole units.
BRect logical_rect(BRect pixels, float scale);

}  // namespace platform
