/*
 * Turns four 32×32 character drawings into flat B_CMAP8 bytes, a large and a mini icon for each,
 * and hands out pointers to them. The first valid request builds all of them at once: each
 * character goes through index_for() for the large icon, while shrink_block() first picks one
 * character out of each 2×2 block for the mini icon. After that the tables are only read, so a
 * later request is an array look-up. The order of the drawings, the GenericIcon values and the
 * literal 4 and 3 in the code have to stay in step.
 */
#include "GenericIcons.h"

#include <mutex>

#include <ColorMap.h>

namespace platform {

namespace {

// The large icons, drawn as text: one character a pixel, mapped to colours
// below. The mini icons are made from them (see shrink_block()).
constexpr const char* kPictures[4][32] = {
	{	// kDocument
		"................................",
		".....KKKKKKKKKKKKKKKK...........",
		".....KWWWWWWWWWWWWWWKK..........",
		".....KWWWWWWWWWWWWWWKGK.........",
		".....KWWWWWWWWWWWWWWKGGK........",
		".....KWWWWWWWWWWWWWWKGGGK.......",
		".....KWWWWWWWWWWWWWWKGGGGK......",
		".....KWWWWWWWWWWWWWWKKKKKKK.....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDDDDWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDDDDWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDDDDWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KKKKKKKKKKKKKKKKKKKKKKD....",
		".......DDDDDDDDDDDDDDDDDDDDD....",
	},
	{	// kFolder
		"................................",
		"................................",
		"................................",
		"................................",
		"................................",
		"................................",
		"...KKKKKKKKKKK..................",
		"...KOOOOOOOOOK..................",
		"...KOOOOOOOOOK..................",
		"..KKKKKKKKKKKKKKKKKKKKKKKKKKK...",
		"..KLLLLLLLLLLLLLLLLLLLLLLLLLK...",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KYYYYYYYYYYYYYYYYYYYYYYYYYKD..",
		"..KKKKKKKKKKKKKKKKKKKKKKKKKKKD..",
		"....DDDDDDDDDDDDDDDDDDDDDDDDDD..",
		"................................",
		"................................",
		"................................",
		"................................",
	},
	{	// kExecutable
		"................................",
		"................................",
		"................................",
		"................................",
		"...KKKKKKKKKKKKKKKKKKKKKKKKKK...",
		"...KBBBBBBBBBBBBBBBBBBBBBBBBK...",
		"...KBBBBBBBBBBBBBBBBBBBBBBBBKD..",
		"...KBBBBBBBBBBBBBBBBBBBBBBBBKD..",
		"...KBBBBBBBBBBBBBBBBBBBBBBBBKD..",
		"...KKKKKKKKKKKKKKKKKKKKKKKKKKD..",
		"...KGGGGGGGGGGGGGGGGGGGGGGGGKD..",
		"...KGGGGGGGGGGKRKGGGGGGGGGGGKD..",
		"...KGGGGGGGGGKRRRKGGGGGGGGGGKD..",
		"...KGGGGGGGGKRRYRRKGGGGGGGGGKD..",
		"...KGGGGGGGKRRYYYRRKGGGGGGGGKD..",
		"...KGGGGGGKRRYYYYYRRKGGGGGGGKD..",
		"...KGGGGGKRRYYYWYYYRRKGGGGGGKD..",
		"...KGGGGKRRYYYWWWYYYRRKGGGGGKD..",
		"...KGGGGGKRRYYYWYYYRRKGGGGGGKD..",
		"...KGGGGGGKRRYYYYYRRKGGGGGGGKD..",
		"...KGGGGGGGKRRYYYRRKGGGGGGGGKD..",
		"...KGGGGGGGGKRRYRRKGGGGGGGGGKD..",
		"...KGGGGGGGGGKRRRKGGGGGGGGGGKD..",
		"...KGGGGGGGGGGKRKGGGGGGGGGGGKD..",
		"...KGGGGGGGGGGGKGGGGGGGGGGGGKD..",
		"...KGGGGGGGGGGGGGGGGGGGGGGGGKD..",
		"...KKKKKKKKKKKKKKKKKKKKKKKKKKD..",
		".....DDDDDDDDDDDDDDDDDDDDDDDDD..",
		"................................",
		"................................",
		"................................",
		"................................",
	},
	{	// kLink
		"................................",
		".....KKKKKKKKKKKKKKKK...........",
		".....KWWWWWWWWWWWWWWKK..........",
		".....KWWWWWWWWWWWWWWKGK.........",
		".....KWWWWWWWWWWWWWWKGGK........",
		".....KWWWWWWWWWWWWWWKGGGK.......",
		".....KWWWWWWWWWWWWWWKGGGGK......",
		".....KWWWWWWWWWWWWWWKKKKKKK.....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDDDDWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".....KWWWDDDDDDDDDDDWWWWWWKD....",
		".....KWWWWWWWWWWWWWWWWWWWWKD....",
		".KKKKKKKKKKKKKKWWWWWWWWWWWKD....",
		".KWWWWWWWWWWWWKDDDDDDDDWWWKD....",
		".KWWWWBBBBBBWWKWWWWWWWWWWWKD....",
		".KWWWWWWWBBBWWKWWWWWWWWWWWKD....",
		".KWWWWWWBBWBWWKDDDDDWWWWWWKD....",
		".KWWWWWBBWWBWWKWWWWWWWWWWWKD....",
		".KWWWWBBWWWBWWKWWWWWWWWWWWKD....",
		".KWWWBBWWWWBWWKDDDDDDDDWWWKD....",
		".KWWBBWWWWWWWWKWWWWWWWWWWWKD....",
		".KWBBWWWWWWWWWKWWWWWWWWWWWKD....",
		".KWBWWWWWWWWWWKWWWWWWWWWWWKD....",
		".KWWWWWWWWWWWWKWWWWWWWWWWWKD....",
		".KKKKKKKKKKKKKKKKKKKKKKKKKKD....",
		".......DDDDDDDDDDDDDDDDDDDDD....",
	},
};

// Both sizes go through this one lookup, so a letter has the same colour in the large and the mini
// icon. A new letter in a drawing needs a case here.
uint8 index_for(char c)
{
	const ColorMap& map = ColorMap::Instance();
	switch (c) {
		case 'K': return map.IndexForColor(0, 0, 0);
		case 'W': return map.IndexForColor(255, 255, 255);
		case 'G': return map.IndexForColor(200, 200, 200);
		case 'D': return map.IndexForColor(96, 96, 96);
		case 'Y': return map.IndexForColor(255, 203, 51);
		case 'L': return map.IndexForColor(255, 236, 160);
		case 'O': return map.IndexForColor(204, 136, 0);
		case 'B': return map.IndexForColor(51, 102, 204);
		case 'R': return map.IndexForColor(204, 34, 34);
	}
	// '.' has no case of its own and ends here. So does an unknown letter, which shows up as a
	// hole in the icon and not as an error.
	return B_TRANSPARENT_MAGIC_CMAP8;
}

// Each 2×2 block becomes one pixel: an outline pixel in the block wins, so
// shapes keep their edges; otherwise the most frequent colour, unless most
// of the block is transparent.
char shrink_block(const char* const* picture, int x, int y)
{
	// Reads one cell to the right and one row down, so x and y must be at most 30.
	char cells[4] = {picture[y][x], picture[y][x + 1], picture[y + 1][x], picture[y + 1][x + 1]};
	int transparent = 0;
	for (char c : cells) {
		// One 'K' decides the block whatever the other cells hold. The drop shadows share their
		// blocks with the outline and so vanish from the mini icons: the folder's columns 28 and
		// 29 hold K and D, which gives K.
		if (c == 'K')
			return 'K';
		if (c == '.')
			transparent++;
	}
	// Two transparent cells are not enough to clear the pixel: '.', '.', 'D', 'D' goes on and
	// gives D.
	if (transparent >= 3)
		return '.';
	char best = '.';
	int bestCount = 0;
	for (char c : cells) {
		if (c == '.')
			continue;
		int count = 0;
		for (char d : cells)
			count += d == c;
		// Strictly greater, so on a tie the colour met first, upper row before lower, stays. The
		// document's text line in row 10 gives D, D above W, W and survives as D; the one in row
		// 13 gives W, W above D, D and disappears.
		if (count > bestCount) {
			best = c;
			bestCount = count;
		}
	}
	return best;
}

// The first index is the GenericIcon value; within an icon, pixel (x, y) is at y * width + x.
struct IconSet {
	uint8 large[4][32 * 32];
	uint8 mini[4][16 * 16];
};

const IconSet& icons()
{
	static IconSet sIcons;
	static std::once_flag sBuilt;
	// Callers that arrive during the build wait here until it is complete, so none of them sees a
	// half-filled table.
	std::call_once(sBuilt, [] {
		for (int which = 0; which < 4; which++) {
			const char* const* picture = kPictures[which];
			for (int y = 0; y < 32; y++) {
				for (int x = 0; x < 32; x++)
					sIcons.large[which][y * 32 + x] = index_for(picture[y][x]);
			}
			// x and y end at 15, so a block starts at 30 at most and its far cells are at 31, the
			// last of the drawing. Mini pixel (5, 5) comes from the block at (10, 10) and goes to
			// byte 85.
			for (int y = 0; y < 16; y++) {
				for (int x = 0; x < 16; x++)
					sIcons.mini[which][y * 16 + x] = index_for(shrink_block(picture, 2 * x, 2 * y));
			}
		}
	});
	return sIcons;
}

}  // namespace

const uint8* GenericIcons::Bits(GenericIcon which, icon_size size)
{
	int index = static_cast<int>(which);
	// A cast can give an enum class a value outside its enumerators; such a value is turned away
	// before the tables are built or indexed.
	if (index < 0 || index > 3)
		return nullptr;
	// The pointer leads into the shared tables, so callers must not free it, and it stays valid
	// while the process runs.
	if (size == B_LARGE_ICON)
		return icons().large[index];
	if (size == B_MINI_ICON)
		return icons().mini[index];
	return nullptr;
}

}  // namespace platform
