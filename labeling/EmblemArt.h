// The emblems the GTK file managers show on labelled files: one round dot
// per label slot, in the slot's colour with a thin dark rim and a faint
// light halo, drawn here from the palette so the colours have one source.
// The build writes them into the icon theme it installs; a labelling run
// writes them into the user's own hicolor theme when no theme has them.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

// "emblem-huemark-<slot>", the icon name file managers look up.
std::string emblem_icon_name(int slot);

// The sizes the emblems are drawn at (16, 22, 24, 32 and 48 pixels), besides
// the scalable form.
const std::vector<int>& emblem_pixel_sizes();

// The emblem of `slot` as `size` × `size` pixels of straight RGBA, rows top
// down, anti-aliased.
std::vector<uint8> emblem_rgba(int slot, int size);

// The emblem of `slot` as an SVG document on a 16-unit canvas.
std::string emblem_svg(int slot);

// Writes an RGBA image as a PNG file; B_OK or the status of the failure
// (B_NOT_SUPPORTED, said once on stderr, when libpng cannot be loaded).
status_t write_rgba_png(const char* path, const std::vector<uint8>& rgba, int width, int height);

// Writes every emblem into the hicolor theme under `themeDir` (the folder
// that holds "16x16", "scalable", …), making the folders it needs.
status_t write_emblem_theme(const std::string& themeDir);
