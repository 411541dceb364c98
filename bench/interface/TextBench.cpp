// What text costs the renderer: measuring and drawing a control's label
// (Latin only, and mixed scripts with fallback fonts and an emoji) through
// BFont and the software Canvas. Run it on two builds side by side to
// compare; the figures are per label. Distinct strings per iteration
// ("…_uncached") show the cost when the shaped-text cache misses;
// "draw_scale2" draws on a buffer at interface scale 2.
#include <benchmark/benchmark.h>

#include <string>

#include <Font.h>

#include "Canvas.h"

namespace {

const char* kLatin = "Reindex All";
const char* kMixed = "Tr\xc3\xa8s urgent \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\xa5";

void measure(benchmark::State& state, const char* text, bool distinct)
{
	std::string base = text;
	int64_t i = 0;
	for (auto _ : state) {
		std::string label = distinct ? base + std::to_string(i++) : base;
		benchmark::DoNotOptimize(be_plain_font->StringWidth(label.c_str()));
	}
}

void draw_at(benchmark::State& state, const char* text, bool distinct, float scale)
{
	platform::Canvas canvas((int32)(400 * scale), (int32)(30 * scale));
	canvas.SetScale(scale);
	platform::Paint paint{make_color(0, 0, 0), make_color(255, 255, 255), B_OP_OVER,
		B_SOLID_HIGH, 0, 0};
	std::string base = text;
	int64_t i = 0;
	for (auto _ : state) {
		std::string label = distinct ? base + std::to_string(i++) : base;
		benchmark::DoNotOptimize(canvas.DrawString(label.c_str(), (int32)label.size(), 2, 20,
			*be_plain_font, canvas.Rect(), paint));
	}
}

void draw(benchmark::State& state, const char* text, bool distinct)
{
	draw_at(state, text, distinct, 1);
}

// The same label on a scale-2 window: glyphs of twice the size.
void draw_scale2(benchmark::State& state, const char* text, bool distinct)
{
	draw_at(state, text, distinct, 2);
}

}  // namespace

BENCHMARK_CAPTURE(measure, latin, kLatin, false);
BENCHMARK_CAPTURE(measure, mixed, kMixed, false);
BENCHMARK_CAPTURE(measure, latin_uncached, kLatin, true);
BENCHMARK_CAPTURE(draw, latin, kLatin, false);
BENCHMARK_CAPTURE(draw, mixed, kMixed, false);
BENCHMARK_CAPTURE(draw, latin_uncached, kLatin, true);
BENCHMARK_CAPTURE(draw_scale2, latin, kLatin, false);
BENCHMARK_CAPTURE(draw_scale2, mixed, kMixed, false);

BENCHMARK_MAIN();
