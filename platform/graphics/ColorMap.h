// The platform's 256-colour system map and its exact colour-to-index
// lookup, used for every B_CMAP8 conversion and by BScreen::IndexForColor.
//
// Threads: Instance() may be called from any thread; the map is immutable
// after construction. IndexForColor fills its acceleration blocks lazily;
// a block is built under fBlockLock and published with a release store, so
// readers on any thread see either "not built" or the finished block.
#pragma once

#include <GraphicsDefs.h>

#include <atomic>
#include <mutex>

namespace platform {

class ColorMap {
public:
	static const ColorMap& Instance();

	// The nearest entry by squared RGB distance, ties going to the lower
	// index; never B_TRANSPARENT_MAGIC_CMAP8. Exact for every 24-bit colour.
	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue) const;
	uint8 IndexForColor(rgb_color color) const
	{
		return IndexForColor(color.red, color.green, color.blue);
	}

	// Index 255 gives B_TRANSPARENT_COLOR; every other entry has alpha 255.
	rgb_color ColorForIndex(uint8 index) const { return fColors[index]; }

	// The reference search that IndexForColor must always agree with: a
	// scan of entries 0..254.
	uint8 BruteForceIndexForColor(uint8 red, uint8 green, uint8 blue) const;

	// Palette size without the transparent entry.
	static constexpr int kOpaqueEntries = 255;

	ColorMap(const ColorMap&) = delete;
	ColorMap& operator=(const ColorMap&) = delete;

private:
	ColorMap();

	// The colour space is cut into 8×8×8 blocks; each keeps the entries
	// that can be nearest to some colour inside it.
	static constexpr int kBlockShift = 3;
	static constexpr int kBlocksPerAxis = 256 >> kBlockShift;
	static constexpr int kBlockCount = kBlocksPerAxis * kBlocksPerAxis * kBlocksPerAxis;
	// Most blocks have one to four candidates; the first kFixedScan slots
	// are always scanned (padded with copies of the first candidate) so the
	// common lookup has no data-dependent branch.
	static constexpr int kMaxCandidates = 15;
	static constexpr int kFixedScan = 4;
	static constexpr uint8 kBlockNotBuilt = 0;
	// Stored as the count of a block whose candidates did not fit: it is
	// searched in full, which is still exact.
	static constexpr uint8 kBlockSearchAll = 255;

	// Plain bytes, so the blocks can come from calloc: the kernel's zero
	// pages cost nothing until a block is built (512 KB of them otherwise
	// cleared at every start). `count` is only read and written through
	// std::atomic_ref.
	struct alignas(16) Block {
		uint8 count;
		uint8 candidates[kMaxCandidates];
	};

	uint8 BuildBlock(int block) const;

	rgb_color fColors[256];
	mutable Block* fBlocks;
	mutable std::mutex fBlockLock;
};

}  // namespace platform
