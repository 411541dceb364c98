// Labelling whole batches of real files on the file system of /tmp: own
// icons with tinting on (and their removal), plain files tinted from the
// generic icon, tinting off, and label only, at several batch sizes so the
// cost per file can be seen to stay flat. Compare with floor_label, which
// makes the same attribute system calls without any logic, and with
// run_label_bench.sh for the command-line tools.
#include "AddLabel.h"
#include "LabelMirror.h"
#include "QuietStdout.h"
#include "RemoveLabel.h"

#include <AppDefs.h>
#include <AttributeEncoding.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <String.h>
#include <TypeConstants.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string gRoot;

// A fresh folder of `count` files, each with its own pair of icons when
// asked; the icons differ per file as users' icons do.
std::string
make_files(int count, bool ownIcons)
{
	static int batch = 0;
	// In the home folder, where users' files are: GVfs keeps their
	// metadata in its "home" tree, found without asking its daemon.
	std::string dir = gRoot + "/HOME/batch" + std::to_string(batch++);
	mkdir(dir.c_str(), 0755);
	std::vector<uint8> large(1024), mini(256);
	for (int i = 0; i < count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "/f%06d", i);
		std::string path = dir + leaf;
		int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
		if (fd < 0)
			abort();
		close(fd);
		if (!ownIcons)
			continue;
		for (size_t p = 0; p < large.size(); p++)
			large[p] = (uint8)((p * 7 + i) % 255);
		for (size_t p = 0; p < mini.size(); p++)
			mini[p] = (uint8)((p * 5 + i) % 255);
		BNode node(path.c_str());
		node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, large.data(), large.size());
		node.WriteAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, mini.data(), mini.size());
	}
	return dir;
}

void
add_refs(BMessage* refs, const std::string& dir, int count)
{
	for (int i = 0; i < count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "/f%06d", i);
		entry_ref ref;
		if (get_ref_for_path((dir + leaf).c_str(), &ref) != B_OK)
			abort();
		refs->AddRef("refs", &ref);
	}
}

void
run_add(benchmark::State& state, bool ownIcons, bool doTint)
{
	int count = (int)state.range(0);
	std::string dir = make_files(count, ownIcons);
	BMessage settings;
	BString label("Hot");
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(B_REFS_RECEIVED);
		add_refs(&refs, dir, count);
		state.ResumeTiming();
		bench::QuietStdout quiet;
		AddLabel(&refs, &label, doTint, true, &settings);
	}
	state.counters["files/s"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate);
	state.counters["per_file"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void
BM_AddLabelOwnIconsTint(benchmark::State& state)
{
	run_add(state, true, true);
}

void
BM_AddLabelPlainFilesTint(benchmark::State& state)
{
	run_add(state, false, true);
}

void
BM_AddLabelOwnIconsNoTint(benchmark::State& state)
{
	run_add(state, true, false);
}

void
BM_AddLabelOnly(benchmark::State& state)
{
	run_add(state, false, false);
}

// The mirror (emblems and user.xdg.tags) on and off side by side, the
// label changing every run so each run rewrites what the mirror keeps: the
// tag list and its record, and the emblem when a metadata service runs
// (start the benchmark under dbus-run-session for that; without a session
// bus the emblems are skipped).
void
run_relabel(benchmark::State& state, bool mirror)
{
	int count = (int)state.range(0);
	std::string dir = make_files(count, false);
	BMessage settings;
	BString labels[2] = {BString("Hot"), BString("Cool")};
	int turn = 0;
	LabelMirror::SetEnabled(mirror);
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(B_REFS_RECEIVED);
		add_refs(&refs, dir, count);
		state.ResumeTiming();
		bench::QuietStdout quiet;
		AddLabel(&refs, &labels[turn++ % 2], false, false, &settings);
	}
	LabelMirror::SetEnabled(true);
	state.counters["per_file"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void
BM_RelabelMirrorOff(benchmark::State& state)
{
	run_relabel(state, false);
}

void
BM_RelabelMirrorOn(benchmark::State& state)
{
	run_relabel(state, true);
}

// Removing labels: from files with their own icons (restored from the
// backups), or from plain files whose tinted icons labelling wrote (told
// apart from a user's icons and removed).
void
run_remove(benchmark::State& state, bool ownIcons)
{
	int count = (int)state.range(0);
	std::string dir = make_files(count, ownIcons);
	BMessage settings;
	BString label("Hot");
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(B_REFS_RECEIVED);
		add_refs(&refs, dir, count);
		{
			bench::QuietStdout quiet;
			AddLabel(&refs, &label, true, true, &settings);
		}
		add_refs(&refs, dir, count);
		state.ResumeTiming();
		bench::QuietStdout quiet;
		RemoveLabel(&refs, true);
	}
	state.counters["files/s"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate);
	state.counters["per_file"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void
BM_RemoveLabelOwnIcons(benchmark::State& state)
{
	run_remove(state, true);
}

void
BM_RemoveLabelPlainFilesTinted(benchmark::State& state)
{
	run_remove(state, false);
}

// The platform calls that labelling a file without icons makes (row of an
// unlabelled file, tinting off), with none of the engine's logic or trace:
// the share of the cost that belongs to the storage kit.
void
BM_PlatformCallsLabelOnly(benchmark::State& state)
{
	int count = (int)state.range(0);
	std::string dir = make_files(count, false);
	for (auto _ : state) {
		state.PauseTiming();
		BMessage refs(B_REFS_RECEIVED);
		add_refs(&refs, dir, count);
		std::vector<entry_ref> list(count);
		for (int i = 0; i < count; i++)
			refs.FindRef("refs", i, &list[i]);
		state.ResumeTiming();
		for (entry_ref& ref : list) {
			BEntry entry(&ref, true);
			BNode node(&entry);
			attr_info info;
			node.GetAttrInfo("META:label", &info);
			node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);
			node.GetAttrInfo("BEOS:L:STD_ICON", &info);
			BEntry again(&ref, true);
			again.SetModificationTime(time(NULL));
		}
	}
	state.counters["files/s"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate);
	state.counters["per_file"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The system calls AddLabel makes for a file without icons, tinting off,
// made straight on the paths: the directory check and lstat of the ref's
// resolution, the label's size, the types record's read and write around
// the label, the icon's size and the modification time. What is left of
// AddLabelOnly above this is the engine's and the storage kit's own cost.
void
BM_RawCallsLabelOnly(benchmark::State& state)
{
	int count = (int)state.range(0);
	std::string dir = make_files(count, false);
	std::vector<std::string> paths;
	for (int i = 0; i < count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "/f%06d", i);
		paths.push_back(dir + leaf);
	}
	std::vector<char> buffer(4096);
	std::vector<uint8> record;
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			const char* path = paths[i].c_str();
			struct stat st;
			stat(dir.c_str(), &st);
			lstat(path, &st);
			lgetxattr(path, "user.META:label", buffer.data(), buffer.size());
			lgetxattr(path, "user.huemark.types", buffer.data(), buffer.size());
			lsetxattr(path, "user.META:label", "Hot", 4, 0);
			// The record's own bytes: ext4 shares identical attribute blocks,
			// so made-up bytes that repeat between files would measure a
			// cheaper write than the kit's salted record gets.
			platform::AttributeEncoding::TypesRecord types;
			types.Set("user.META:label", B_STRING_TYPE);
			types.Serialize(platform::AttributeEncoding::Salt(st, "user.huemark.types"), &record);
			lsetxattr(path, "user.huemark.types", record.data(), record.size(), 0);
			lgetxattr(path, "user.BEOS:L:STD_ICON", buffer.data(), buffer.size());
			struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr), 0}};
			utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
		}
	}
	state.counters["files/s"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate);
	state.counters["per_file"] = benchmark::Counter((double)count * state.iterations(),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RawCallsLabelOnly)->Arg(10000)->Iterations(1)
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlatformCallsLabelOnly)->Arg(10000)->Iterations(1)
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddLabelOwnIconsTint)->Arg(2000)->Arg(10000)->Arg(50000)
	->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveLabelOwnIcons)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)
	->UseRealTime();
BENCHMARK(BM_RemoveLabelPlainFilesTinted)->Arg(10000)->Iterations(1)
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddLabelPlainFilesTint)->Arg(2000)->Arg(10000)->Arg(50000)
	->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddLabelOwnIconsNoTint)->Arg(2000)->Arg(10000)->Arg(50000)
	->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddLabelOnly)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)
	->UseRealTime();
// One first labelling and three relabellings each, one run after the other.
BENCHMARK(BM_RelabelMirrorOff)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond)
	->UseRealTime();
BENCHMARK(BM_RelabelMirrorOn)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond)
	->UseRealTime();

int
main(int argc, char** argv)
{
	// Files, settings and the type database all live in a private folder
	// under /tmp, so the benchmark never touches the user's own.
	char root[] = "/tmp/huemark-labelbench-XXXXXX";
	if (mkdtemp(root) == nullptr)
		return 1;
	gRoot = root;
	for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
		std::string dir = gRoot + "/" + v;
		mkdir(dir.c_str(), 0700);
		setenv(v, dir.c_str(), 1);
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::string command = "rm -rf '" + gRoot + "'";
	return system(command.c_str()) == 0 ? 0 : 1;
}
