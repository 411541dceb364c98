// What text costs the renderer: measuring and drawing a control's label
// (Latin only, and mixed scripts with fallback fonts and an emoji) through
// BFont and the software Canvas. Run it on two builds side by side to
// compare; the figures are per label. Distinct strings per iteration
// ("…_uncached") show the cost when the shaped-text cache misses.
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

void draw(benchmark::State& state, const char* text, bool distinct)
{
	platform::Canvas canvas(400, 30);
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

}  // namespace

BENCHMARK_CAPTURE(measure, latin, kLatin, false);
BENCHMARK_CAPTURE(measure, mixed, kMixed, false);
BENCHMARK_CAPTURE(measure, latin_uncached, kLatin, true);
BENCHMARK_CAPTURE(draw, latin, kLatin, false);
BENCHMARK_CAPTURE(draw, mixed, kMixed, false);
BENCHMARK_CAPTURE(draw, latin_uncached, kLatin, true);

BENCHMARK_MAIN();
