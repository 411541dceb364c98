// Colour lookup against the full scan it must agree with, and the cost of
// blending and mapping a whole large icon. Compare the per-lookup times of
// BM_IndexForColor and BM_BruteForce from the same run.
#include <ColorMap.h>
#include <GraphicsDefs.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using platform::ColorMap;

constexpr int kColours = 1 << 16;

const std::vector<rgb_color>&
random_colours()
{
	static const std::vector<rgb_color> colours = [] {
		std::vector<rgb_color> v(kColours);
		std::mt19937 random(7);
		for (rgb_color& c : v) {
			uint32 bits = random();
			c = make_color(bits & 0xff, (bits >> 8) & 0xff, (bits >> 16) & 0xff);
		}
		return v;
	}();
	return colours;
}

void
warm_all_blocks(const ColorMap& map)
{
	// Steady state: every block already built, as in a long-running program.
	for (int r = 0; r < 256; r += 8)
		for (int g = 0; g < 256; g += 8)
			for (int b = 0; b < 256; b += 8)
				benchmark::DoNotOptimize(map.IndexForColor(r, g, b));
}

void
BM_IndexForColor(benchmark::State& state)
{
	const ColorMap& map = ColorMap::Instance();
	warm_all_blocks(map);
	const std::vector<rgb_color>& colours = random_colours();
	size_t i = 0;
	for (auto _ : state) {
		const rgb_color& c = colours[i++ & (kColours - 1)];
		benchmark::DoNotOptimize(map.IndexForColor(c.red, c.green, c.blue));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexForColor);

void
BM_BruteForce(benchmark::State& state)
{
	const ColorMap& map = ColorMap::Instance();
	const std::vector<rgb_color>& colours = random_colours();
	size_t i = 0;
	for (auto _ : state) {
		const rgb_color& c = colours[i++ & (kColours - 1)];
		benchmark::DoNotOptimize(map.BruteForceIndexForColor(c.red, c.green, c.blue));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BruteForce);

void
tint(std::vector<uint8>& pixels, rgb_color label)
{
	const ColorMap& map = ColorMap::Instance();
	const color_map* colors = system_colors();
	for (uint8& p : pixels) {
		if (p == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		rgb_color c = colors->color_list[p];
		p = map.IndexForColor((c.red + label.red) / 2, (c.green + label.green) / 2,
			(c.blue + label.blue) / 2);
	}
}

// A document-like icon: transparent margin, black outline, white page with
// grey text lines and a folded corner, a yellow badge. Real icons have a
// few dozen colours in coherent areas.
std::vector<uint8>
document_icon()
{
	const ColorMap& map = ColorMap::Instance();
	std::vector<uint8> icon(1024, B_TRANSPARENT_MAGIC_CMAP8);
	for (int y = 2; y < 30; y++) {
		for (int x = 5; x < 27; x++) {
			uint8 index;
			if (x == 5 || x == 26 || y == 2 || y == 29)
				index = map.IndexForColor(0, 0, 0);
			else if (x > 20 && y < 8)
				index = map.IndexForColor(216, 216, 216);
			else if (y % 3 == 0 && x > 7 && x < 24)
				index = map.IndexForColor(152, 152, 152);
			else if (x > 18 && y > 22)
				index = map.IndexForColor(255, 203, 0);
			else
				index = map.IndexForColor(255 - (x + y) / 4, 255 - (x + y) / 4, 255);
			icon[y * 32 + x] = index;
		}
	}
	return icon;
}

// The labelling tint of one 32×32 icon: each visible pixel's map colour
// blended halfway toward the label colour and mapped back.
void
BM_TintDocumentIcon(benchmark::State& state)
{
	warm_all_blocks(ColorMap::Instance());
	const std::vector<uint8> icon = document_icon();
	std::vector<uint8> work(1024);
	for (auto _ : state) {
		work = icon;
		tint(work, make_color(49, 61, 225));
		benchmark::DoNotOptimize(work.data());
	}
	state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TintDocumentIcon);

// The same icon with each distinct pixel value blended and looked up once
// per icon, as the labelling engine does it: the result is identical.
void
BM_TintDocumentIconMemo(benchmark::State& state)
{
	const ColorMap& map = ColorMap::Instance();
	const color_map* colors = system_colors();
	warm_all_blocks(map);
	const std::vector<uint8> icon = document_icon();
	const rgb_color label = make_color(49, 61, 225);
	std::vector<uint8> work(1024);
	for (auto _ : state) {
		work = icon;
		int16 memo[256];
		for (int16& m : memo)
			m = -1;
		for (uint8& p : work) {
			if (p == B_TRANSPARENT_MAGIC_CMAP8)
				continue;
			if (memo[p] < 0) {
				rgb_color c = colors->color_list[p];
				memo[p] = map.IndexForColor((c.red + label.red) / 2, (c.green + label.green) / 2,
					(c.blue + label.blue) / 2);
			}
			p = (uint8)memo[p];
		}
		benchmark::DoNotOptimize(work.data());
	}
	state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TintDocumentIconMemo);

// The worst case: every pixel an unrelated random entry.
void
BM_TintNoiseIcon(benchmark::State& state)
{
	warm_all_blocks(ColorMap::Instance());
	std::vector<uint8> icon(1024);
	std::mt19937 random(11);
	for (uint8& p : icon)
		p = (random() % 8 == 0) ? B_TRANSPARENT_MAGIC_CMAP8 : (uint8)(random() % 255);
	std::vector<uint8> work(1024);
	for (auto _ : state) {
		work = icon;
		tint(work, make_color(49, 61, 225));
		benchmark::DoNotOptimize(work.data());
	}
	state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TintNoiseIcon);

}  // namespace

BENCHMARK_MAIN();
