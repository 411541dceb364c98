// The system colour map: a 6×6×6 colour cube, the label colours and the
// interface grey as exact entries, and a grey ramp; index 255 transparent.
// The nearest-colour lookup is exact: each 8×8×8 block of the colour space
// keeps only the entries that can win for some colour inside it, so a
// lookup scans a handful of entries instead of 255.
#include <ColorMap.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

constexpr uint8 kCubeLevels[6] = {0, 51, 102, 153, 204, 255};

// Colours that icons and labels rely on being shown exactly: the seven
// label colours not already in the cube, the interface grey, and a warm
// yellow that the stock icons use.
constexpr rgb_color kExtraColors[] = {
	{255, 163, 0, 255},
	{193, 122, 255, 255},
	{64, 162, 255, 255},
	{49, 61, 225, 255},
	{0, 167, 0, 255},
	{216, 216, 216, 255},
	{255, 203, 0, 255},
};

constexpr int kCubeSize = 216;
constexpr int kExtraCount = sizeof(kExtraColors) / sizeof(kExtraColors[0]);
// The grey ramp fills the rest: steps of 8 from 8 to 248 (none of them a
// cube level, 216 excepted, which is skipped) plus 4 and 252 near the ends.
constexpr int kGreyCount = ColorMap::kOpaqueEntries - kCubeSize - kExtraCount;

inline int
square(int v)
{
	return v * v;
}

inline int
distance2(rgb_color c, int r, int g, int b)
{
	return square(c.red - r) + square(c.green - g) + square(c.blue - b);
}

// Squared distance from a channel value to the nearest and the farthest
// point of [lo, hi].
inline int
axis_min2(int c, int lo, int hi)
{
	if (c < lo)
		return square(lo - c);
	if (c > hi)
		return square(c - hi);
	return 0;
}

inline int
axis_max2(int c, int lo, int hi)
{
	int a = c - lo;
	int b = hi - c;
	if (a < 0)
		a = -a;
	if (b < 0)
		b = -b;
	return square(a > b ? a : b);
}

}  // namespace

const ColorMap&
ColorMap::Instance()
{
	static const ColorMap map;
	return map;
}

ColorMap::ColorMap()
	:
	fBlocks(static_cast<Block*>(std::calloc(kBlockCount, sizeof(Block))))
{
	int index = 0;
	for (int r = 0; r < 6; r++) {
		for (int g = 0; g < 6; g++) {
			for (int b = 0; b < 6; b++)
				fColors[index++] = rgb_color{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b], 255};
		}
	}
	for (const rgb_color& extra : kExtraColors)
		fColors[index++] = extra;

	int greys = 0;
	fColors[index++] = rgb_color{4, 4, 4, 255};
	greys++;
	for (int v = 8; v <= 248 && greys < kGreyCount - 1; v += 8) {
		if (v == 216)
			continue;
		fColors[index++] = rgb_color{(uint8)v, (uint8)v, (uint8)v, 255};
		greys++;
	}
	fColors[index++] = rgb_color{252, 252, 252, 255};
	greys++;
	static_assert(kGreyCount == 32, "the grey ramp must fill the map exactly");

	fColors[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;
}

uint8
ColorMap::BruteForceIndexForColor(uint8 red, uint8 green, uint8 blue) const
{
	int best = 0;
	int bestDistance = INT_MAX;
	for (int i = 0; i < kOpaqueEntries; i++) {
		int d = distance2(fColors[i], red, green, blue);
		if (d < bestDistance) {
			bestDistance = d;
			best = i;
		}
	}
	return (uint8)best;
}

uint8
ColorMap::BuildBlock(int block) const
{
	std::lock_guard<std::mutex> guard(fBlockLock);
	Block& target = fBlocks[block];
	uint8 built = std::atomic_ref<uint8>(target.count).load(std::memory_order_relaxed);
	if (built != kBlockNotBuilt)
		return built;

	const int size = 1 << kBlockShift;
	int r0 = ((block >> 10) & (kBlocksPerAxis - 1)) << kBlockShift;
	int g0 = ((block >> 5) & (kBlocksPerAxis - 1)) << kBlockShift;
	int b0 = (block & (kBlocksPerAxis - 1)) << kBlockShift;
	int r1 = r0 + size - 1;
	int g1 = g0 + size - 1;
	int b1 = b0 + size - 1;

	// Every colour of the block is within `bound` of some entry, so an entry
	// farther than that from the whole block can never be the nearest one.
	// Entries at exactly the bound stay, so ties are still decided by index.
	int minDistance[kOpaqueEntries];
	int bound = INT_MAX;
	for (int i = 0; i < kOpaqueEntries; i++) {
		rgb_color c = fColors[i];
		minDistance[i] = axis_min2(c.red, r0, r1) + axis_min2(c.green, g0, g1)
			+ axis_min2(c.blue, b0, b1);
		int farthest = axis_max2(c.red, r0, r1) + axis_max2(c.green, g0, g1)
			+ axis_max2(c.blue, b0, b1);
		if (farthest < bound)
			bound = farthest;
	}

	int count = 0;
	for (int i = 0; i < kOpaqueEntries; i++) {
		if (minDistance[i] > bound)
			continue;
		if (count == kMaxCandidates) {
			count = kBlockSearchAll;
			break;
		}
		target.candidates[count++] = (uint8)i;
	}
	for (int i = count; i < kFixedScan && count != kBlockSearchAll; i++)
		target.candidates[i] = target.candidates[0];
	std::atomic_ref<uint8>(target.count).store((uint8)count, std::memory_order_release);
	return (uint8)count;
}

uint8
ColorMap::IndexForColor(uint8 red, uint8 green, uint8 blue) const
{
	int block = (red >> kBlockShift) << 10 | (green >> kBlockShift) << 5 | (blue >> kBlockShift);
	const Block& cell = fBlocks[block];
	uint8 count = std::atomic_ref<uint8>(const_cast<uint8&>(cell.count)).load(std::memory_order_acquire);
	if (count == kBlockNotBuilt)
		count = BuildBlock(block);
	// Four blocks in ten have one candidate; icons blended toward one
	// colour mostly land in such blocks.
	if (count == 1)
		return cell.candidates[0];
	if (count == kBlockSearchAll)
		return BruteForceIndexForColor(red, green, blue);

	// Each candidate is ranked by (distance << 8 | index): the smallest key
	// is the nearest entry, and among equally near ones the lowest index, as
	// in the full scan. Padding copies of the first candidate change nothing.
	auto key = [&](uint8 index) {
		return (uint32)distance2(fColors[index], red, green, blue) << 8 | index;
	};
	uint32 best = key(cell.candidates[0]);
	for (int i = 1; i < kFixedScan; i++)
		best = std::min(best, key(cell.candidates[i]));
	for (int i = kFixedScan; i < count; i++)
		best = std::min(best, key(cell.candidates[i]));
	return (uint8)(best & 0xff);
}

}  // namespace platform
