// The system colour map: the entries the programs rely on, and the lookup
// agreeing with a full scan everywhere.
#include <ColorMap.h>
#include <GraphicsDefs.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using platform::ColorMap;

bool
has_entry(const ColorMap& map, uint8 r, uint8 g, uint8 b)
{
	for (int i = 0; i < ColorMap::kOpaqueEntries; i++) {
		rgb_color c = map.ColorForIndex((uint8)i);
		if (c.red == r && c.green == g && c.blue == b && c.alpha == 255)
			return true;
	}
	return false;
}

TEST(ColorMapTest, RequiredColoursAreExactEntriesAndFoundAsThemselves)
{
	const ColorMap& map = ColorMap::Instance();
	const rgb_color required[] = {
		{255, 163, 0, 255}, {255, 0, 0, 255}, {193, 122, 255, 255}, {64, 162, 255, 255},
		{49, 61, 225, 255}, {0, 167, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
		{216, 216, 216, 255},
	};
	for (const rgb_color& c : required) {
		SCOPED_TRACE(testing::Message() << int(c.red) << "," << int(c.green) << "," << int(c.blue));
		ASSERT_TRUE(has_entry(map, c.red, c.green, c.blue));
		EXPECT_EQ(map.ColorForIndex(map.IndexForColor(c)), c);
	}
}

TEST(ColorMapTest, EntriesAreDistinctAndIndex255IsTransparent)
{
	const ColorMap& map = ColorMap::Instance();
	std::set<uint32> seen;
	for (int i = 0; i < ColorMap::kOpaqueEntries; i++) {
		rgb_color c = map.ColorForIndex((uint8)i);
		EXPECT_EQ(c.alpha, 255) << "entry " << i;
		// A duplicate would waste a slot and make the tie rule matter.
		EXPECT_TRUE(seen.insert(c.red << 16 | c.green << 8 | c.blue).second) << "entry " << i;
	}
	EXPECT_EQ(map.ColorForIndex(B_TRANSPARENT_MAGIC_CMAP8), B_TRANSPARENT_COLOR);
	// The transparent colour itself maps to a visible entry.
	EXPECT_NE(map.IndexForColor(B_TRANSPARENT_COLOR), B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(ColorMapTest, LookupEqualsBruteForceOnRandomColoursAndBlockCorners)
{
	const ColorMap& map = ColorMap::Instance();
	std::mt19937 random(20240601);
	for (int i = 0; i < 300000; i++) {
		uint32 v = random();
		uint8 r = v & 0xff, g = (v >> 8) & 0xff, b = (v >> 16) & 0xff;
		uint8 got = map.IndexForColor(r, g, b);
		ASSERT_EQ(got, map.BruteForceIndexForColor(r, g, b))
			<< int(r) << "," << int(g) << "," << int(b);
		ASSERT_NE(got, B_TRANSPARENT_MAGIC_CMAP8);
	}
	// Block edges are where a pruned candidate list would first go wrong.
	const int edges[] = {0, 7, 8, 15, 16, 127, 128, 247, 248, 255};
	for (int r : edges)
		for (int g : edges)
			for (int b : edges)
				ASSERT_EQ(map.IndexForColor(r, g, b), map.BruteForceIndexForColor(r, g, b));
}

TEST(ColorMapTest, TiesGoToTheLowerIndex)
{
	const ColorMap& map = ColorMap::Instance();
	// The midpoint of two entries is equally far from both; where no third
	// entry is nearer, the lower of the two must win.
	int tie = 0;
	for (int i = 0; i < ColorMap::kOpaqueEntries && tie < 20; i++) {
		for (int j = i + 1; j < ColorMap::kOpaqueEntries && tie < 20; j++) {
			rgb_color a = map.ColorForIndex((uint8)i), b = map.ColorForIndex((uint8)j);
			if ((a.red + b.red) % 2 || (a.green + b.green) % 2 || (a.blue + b.blue) % 2)
				continue;
			uint8 mr = (a.red + b.red) / 2, mg = (a.green + b.green) / 2, mb = (a.blue + b.blue) / 2;
			uint8 brute = map.BruteForceIndexForColor(mr, mg, mb);
			// Only pairs that are both nearest make a tie worth checking.
			auto d = [&](rgb_color c) {
				return (c.red - mr) * (c.red - mr) + (c.green - mg) * (c.green - mg)
					+ (c.blue - mb) * (c.blue - mb);
			};
			if (d(map.ColorForIndex(brute)) != d(a))
				continue;
			tie++;
			EXPECT_EQ(brute, i) << "full scan must prefer the lower index";
			EXPECT_EQ(map.IndexForColor(mr, mg, mb), i);
		}
	}
	EXPECT_GT(tie, 0) << "the map has no tied midpoints to check";
}

TEST(ColorMapTest, WorkedBlendsMapToTheirNearestEntry)
{
	const ColorMap& map = ColorMap::Instance();
	struct Case {
		rgb_color pixel;
		rgb_color label;
		rgb_color blended;
	};
	const Case cases[] = {
		{{255, 255, 255, 255}, {255, 163, 0, 255}, {255, 209, 127, 255}},
		{{0, 0, 0, 255}, {255, 163, 0, 255}, {127, 81, 0, 255}},
		{{152, 152, 152, 255}, {49, 61, 225, 255}, {100, 106, 188, 255}},
		{{255, 255, 255, 255}, {0, 0, 0, 255}, {127, 127, 127, 255}},
		{{255, 203, 0, 255}, {49, 61, 225, 255}, {152, 132, 112, 255}},
	};
	for (const Case& c : cases) {
		// The worked pixels are map colours, so a blend starts from an entry.
		ASSERT_TRUE(has_entry(map, c.pixel.red, c.pixel.green, c.pixel.blue));
		uint8 r = (uint8)((c.pixel.red + c.label.red) / 2);
		uint8 g = (uint8)((c.pixel.green + c.label.green) / 2);
		uint8 b = (uint8)((c.pixel.blue + c.label.blue) / 2);
		ASSERT_EQ(make_color(r, g, b), c.blended);
		EXPECT_EQ(map.IndexForColor(r, g, b), map.BruteForceIndexForColor(r, g, b));
	}
	// White blended with black lands on the grey 128, one step away.
	EXPECT_EQ(map.ColorForIndex(map.IndexForColor(127, 127, 127)), make_color(128, 128, 128));
}

TEST(ColorMapTest, EveryPaletteBlendOfEveryEntryEqualsBruteForce)
{
	const ColorMap& map = ColorMap::Instance();
	const rgb_color labels[] = {{255, 163, 0, 255}, {255, 0, 0, 255}, {193, 122, 255, 255},
		{64, 162, 255, 255}, {49, 61, 225, 255}, {0, 167, 0, 255}, {0, 0, 0, 255}};
	for (const rgb_color& label : labels) {
		for (int i = 0; i < ColorMap::kOpaqueEntries; i++) {
			rgb_color p = map.ColorForIndex((uint8)i);
			uint8 r = (p.red + label.red) / 2, g = (p.green + label.green) / 2,
				b = (p.blue + label.blue) / 2;
			ASSERT_EQ(map.IndexForColor(r, g, b), map.BruteForceIndexForColor(r, g, b));
		}
	}
}

TEST(ColorMapTest, ConcurrentFirstLookupsAgree)
{
	// Blocks are built lazily; many threads racing into the same fresh
	// blocks must all see finished candidate lists.
	const ColorMap& map = ColorMap::Instance();
	std::vector<std::thread> threads;
	std::vector<int> mismatches(8, 0);
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&map, &mismatches, t] {
			for (int r = 0; r < 256; r += 3)
				for (int g = 0; g < 256; g += 5)
					for (int b = 0; b < 256; b += 7)
						if (map.IndexForColor(r, g, b) != map.BruteForceIndexForColor(r, g, b))
							mismatches[t]++;
		});
	}
	for (std::thread& t : threads)
		t.join();
	for (int t = 0; t < 8; t++)
		EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(ColorMapTest, SystemColorsMatchesTheMap)
{
	const ColorMap& map = ColorMap::Instance();
	const color_map* colors = system_colors();
	ASSERT_NE(colors, nullptr);
	EXPECT_EQ(colors, system_colors());
	for (int i = 0; i < 256; i++)
		EXPECT_EQ(colors->color_list[i], map.ColorForIndex((uint8)i));
	// The 15-bit shortcut table answers the exact lookup of its expansion.
	EXPECT_EQ(colors->index_map[0], map.IndexForColor(0, 0, 0));
	EXPECT_EQ(colors->index_map[32767], map.IndexForColor(255, 255, 255));
	EXPECT_EQ(colors->index_map[(31 << 10) | (20 << 5)], map.IndexForColor(255, 165, 0));
	EXPECT_EQ(colors->inversion_map[map.IndexForColor(255, 255, 255)], map.IndexForColor(0, 0, 0));
}

}  // namespace
