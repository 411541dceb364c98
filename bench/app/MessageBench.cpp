// Flatten and Unflatten of a settings-sized message (the main program's
// settings: a point, two bools, seven 4-byte colours, seven names) against
// two baselines from the same run: a memcpy of the same number of bytes,
// and a hand-written serialisation of the same values in a fixed struct
// layout (what a program without messages would write). Compare the times
// of BM_Flatten with BM_FixedStructWrite and BM_Unflatten with
// BM_FixedStructRead; BM_Memcpy is the floor for both.
//
// BM_ConsumeRefsFromFront takes a batch of N refs apart the way the
// labelling engine does (find item 0, then remove it) and reports the cost
// per ref; BM_IterateRefsByIndex reads the same refs by index without
// removing and is its baseline. The per-ref time of the first must stay
// flat from 2,000 to 50,000 refs, as the baseline's does.
#include <AppDefs.h>
#include <EntryRef.h>
#include <Message.h>
#include <Point.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kNames[7] = { "Essential", "Hot", "In Progress", "Cool", "To Do", "Done", "Later" };
const unsigned char kColours[7][4] = { { 255, 163, 0, 255 }, { 255, 0, 0, 255 }, { 193, 122, 255, 255 },
	{ 64, 162, 255, 255 }, { 49, 61, 225, 255 }, { 0, 167, 0, 255 }, { 0, 0, 0, 255 } };

BMessage
settings_message()
{
	BMessage settings;
	settings.AddPoint("winloc", BPoint(200, 100));
	settings.AddBool("DoTint", true);
	settings.AddBool("DoModify", false);
	for (int i = 0; i < 7; i++)
		settings.AddData(("box" + std::to_string(i + 1)).c_str(), B_ANY_TYPE, kColours[i], 4, true);
	for (int i = 0; i < 7; i++)
		settings.AddString(("label" + std::to_string(i + 1)).c_str(), kNames[i]);
	return settings;
}

// The same values without names or type codes.
struct FixedSettings {
	float x, y;
	bool doTint, doModify;
	unsigned char colours[7][4];
	std::string names[7];
};

FixedSettings
fixed_settings()
{
	FixedSettings s{ 200, 100, true, false, {}, {} };
	memcpy(s.colours, kColours, sizeof(kColours));
	for (int i = 0; i < 7; i++)
		s.names[i] = kNames[i];
	return s;
}

size_t
write_fixed(const FixedSettings& s, char* out)
{
	char* start = out;
	memcpy(out, &s.x, 4);
	memcpy(out + 4, &s.y, 4);
	out[8] = s.doTint;
	out[9] = s.doModify;
	memcpy(out + 10, s.colours, 28);
	out += 38;
	for (const std::string& name : s.names) {
		uint32 length = static_cast<uint32>(name.size());
		memcpy(out, &length, 4);
		memcpy(out + 4, name.data(), length);
		out += 4 + length;
	}
	return static_cast<size_t>(out - start);
}

bool
read_fixed(const char* in, size_t size, FixedSettings* s)
{
	if (size < 38)
		return false;
	const char* end = in + size;
	memcpy(&s->x, in, 4);
	memcpy(&s->y, in + 4, 4);
	s->doTint = in[8] != 0;
	s->doModify = in[9] != 0;
	memcpy(s->colours, in + 10, 28);
	in += 38;
	for (std::string& name : s->names) {
		uint32 length;
		if (end - in < 4)
			return false;
		memcpy(&length, in, 4);
		in += 4;
		if (static_cast<size_t>(end - in) < length)
			return false;
		name.assign(in, length);
		in += length;
	}
	return true;
}

void
BM_Flatten(benchmark::State& state)
{
	BMessage settings = settings_message();
	std::vector<char> buffer(static_cast<size_t>(settings.FlattenedSize()));
	for (auto _ : state) {
		ssize_t size = settings.FlattenedSize();
		benchmark::DoNotOptimize(settings.Flatten(buffer.data(), size));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
	state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_Flatten);

void
BM_Unflatten(benchmark::State& state)
{
	BMessage settings = settings_message();
	std::vector<char> buffer(static_cast<size_t>(settings.FlattenedSize()));
	settings.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size()));
	for (auto _ : state) {
		BMessage loaded;
		benchmark::DoNotOptimize(loaded.Unflatten(buffer.data(), buffer.size()));
		benchmark::DoNotOptimize(loaded.FindString("label7"));
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_Unflatten);

void
BM_FixedStructWrite(benchmark::State& state)
{
	FixedSettings s = fixed_settings();
	std::vector<char> buffer(1024);
	size_t size = 0;
	for (auto _ : state) {
		size = write_fixed(s, buffer.data());
		benchmark::DoNotOptimize(size);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_FixedStructWrite);

void
BM_FixedStructRead(benchmark::State& state)
{
	FixedSettings s = fixed_settings();
	std::vector<char> buffer(1024);
	size_t size = write_fixed(s, buffer.data());
	for (auto _ : state) {
		FixedSettings loaded;
		benchmark::DoNotOptimize(read_fixed(buffer.data(), size, &loaded));
		benchmark::DoNotOptimize(loaded.names[6].data());
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_FixedStructRead);

void
BM_Memcpy(benchmark::State& state)
{
	BMessage settings = settings_message();
	std::vector<char> from(static_cast<size_t>(settings.FlattenedSize()), 'x');
	std::vector<char> to(from.size());
	for (auto _ : state) {
		memcpy(to.data(), from.data(), from.size());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Memcpy);

BMessage
refs_message(int32 count)
{
	BMessage refs(B_REFS_RECEIVED);
	for (int32 i = 0; i < count; i++) {
		entry_ref ref(3, 1000 + i / 100, ("photo-" + std::to_string(i) + ".jpg").c_str());
		ref.set_directory_path(("/home/user/Pictures/" + std::to_string(i / 100)).c_str());
		refs.AddRef("refs", &ref);
	}
	return refs;
}

// Seconds per ref in the report, so runs of different N compare directly.
void
report_per_ref(benchmark::State& state, int32 count)
{
	state.SetItemsProcessed(state.iterations() * count);
	state.counters["per_ref"] = benchmark::Counter(static_cast<double>(count),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void
BM_ConsumeRefsFromFront(benchmark::State& state)
{
	const int32 count = static_cast<int32>(state.range(0));
	const BMessage batch = refs_message(count);
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(batch);
		state.ResumeTiming();
		entry_ref ref;
		int32 consumed = 0;
		while (refs.FindRef("refs", &ref) == B_OK) {
			benchmark::DoNotOptimize(ref.name);
			refs.RemoveData("refs", 0);
			consumed++;
		}
		if (consumed != count)
			state.SkipWithError("did not consume every ref");
	}
	report_per_ref(state, count);
}
BENCHMARK(BM_ConsumeRefsFromFront)->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void
BM_IterateRefsByIndex(benchmark::State& state)
{
	const int32 count = static_cast<int32>(state.range(0));
	const BMessage batch = refs_message(count);
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(batch);
		state.ResumeTiming();
		entry_ref ref;
		int32 read = 0;
		while (refs.FindRef("refs", read, &ref) == B_OK) {
			benchmark::DoNotOptimize(ref.name);
			read++;
		}
		if (read != count)
			state.SkipWithError("did not read every ref");
	}
	report_per_ref(state, count);
}
BENCHMARK(BM_IterateRefsByIndex)->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
