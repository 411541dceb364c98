// Attribute calls through BNode against the raw xattr calls they wrap, and
// the labelling sequence on many files of one ext4 directory, where the
// attribute encoding must keep the cost per file flat (ext4 shares
// identical attribute blocks and slows down on duplicate values).
//
// Files go under $HUEMARK_BENCH_DIR (default /tmp, ext4 here).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <IndexHooks.h>
#include <Node.h>
#include <TypeConstants.h>

namespace {

class FileSet {
public:
	explicit FileSet(size_t count)
	{
		const char* base = getenv("HUEMARK_BENCH_DIR");
		std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/nodebench-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			perror("mkdtemp");
			abort();
		}
		fDir = pattern;
		fPaths.reserve(count);
		for (size_t i = 0; i < count; i++) {
			std::string path = fDir + "/file" + std::to_string(i);
			int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			if (fd < 0) {
				perror("open");
				abort();
			}
			close(fd);
			fPaths.push_back(path);
		}
	}
	~FileSet()
	{
		std::error_code ignored;
		std::filesystem::remove_all(fDir, ignored);
	}
	const std::vector<std::string>& paths() const { return fPaths; }

private:
	std::string fDir;
	std::vector<std::string> fPaths;
};

const char kLabel[] = "In Progress";
constexpr size_t kFiles = 2000;

std::vector<uint8> icon(size_t size, uint8 seed)
{
	std::vector<uint8> bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<uint8>(seed + i % 37);
	return bytes;
}

// --- Per-call costs, each against its raw floor in the same run. ---

void BM_RawSetxattrLabel(benchmark::State& state)
{
	FileSet files(kFiles);
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files.paths()[i++ % kFiles];
		if (lsetxattr(path.c_str(), "user.META:label", kLabel, sizeof(kLabel), 0) != 0)
			state.SkipWithError("setxattr failed");
	}
}

void BM_WriteAttrLabel(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<BNode> nodes(kFiles);
	for (size_t n = 0; n < kFiles; n++)
		nodes[n].SetTo(files.paths()[n].c_str());
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++ % kFiles].WriteAttr("META:label", B_STRING_TYPE, 0, kLabel, sizeof(kLabel))
			< 0)
			state.SkipWithError("WriteAttr failed");
	}
}

// The first label on each file also records the text value's type.
void BM_RawSetxattrLabelFirst(benchmark::State& state)
{
	FileSet files(static_cast<size_t>(state.max_iterations));
	size_t i = 0;
	for (auto _ : state) {
		if (lsetxattr(files.paths()[i++].c_str(), "user.META:label", kLabel, sizeof(kLabel), 0)
			!= 0)
			state.SkipWithError("setxattr failed");
	}
}

void BM_WriteAttrLabelFirst(benchmark::State& state)
{
	FileSet files(static_cast<size_t>(state.max_iterations));
	std::vector<BNode> nodes(files.paths().size());
	for (size_t n = 0; n < nodes.size(); n++)
		nodes[n].SetTo(files.paths()[n].c_str());
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++].WriteAttr("META:label", B_STRING_TYPE, 0, kLabel, sizeof(kLabel)) < 0)
			state.SkipWithError("WriteAttr failed");
	}
}

void BM_RawSetxattrIcon(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<uint8> bytes = icon(1024, 1);
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files.paths()[i++ % kFiles];
		if (lsetxattr(path.c_str(), "user.BEOS:L:STD_ICON", bytes.data(), bytes.size(), 0) != 0)
			state.SkipWithError("setxattr failed");
	}
}

// The same call with bytes of each file's own, as the values the platform
// stores are: files holding one identical value share one cached block,
// which flatters the floor above.
void BM_RawSetxattrIconPerFile(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<std::vector<uint8>> values(kFiles, icon(1024, 1));
	for (size_t n = 0; n < kFiles; n++)
		memcpy(values[n].data(), &n, sizeof(n));
	size_t i = 0;
	for (auto _ : state) {
		size_t n = i++ % kFiles;
		if (lsetxattr(files.paths()[n].c_str(), "user.BEOS:L:STD_ICON", values[n].data(),
				values[n].size(), 0) != 0)
			state.SkipWithError("setxattr failed");
	}
}

void BM_WriteAttrIcon(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<BNode> nodes(kFiles);
	for (size_t n = 0; n < kFiles; n++)
		nodes[n].SetTo(files.paths()[n].c_str());
	std::vector<uint8> bytes = icon(1024, 1);
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++ % kFiles].WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, bytes.data(),
				bytes.size()) < 0)
			state.SkipWithError("WriteAttr failed");
	}
}

void BM_RawGetxattrLabel(benchmark::State& state)
{
	FileSet files(kFiles);
	for (const std::string& path : files.paths())
		lsetxattr(path.c_str(), "user.META:label", kLabel, sizeof(kLabel), 0);
	char buffer[256];
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files.paths()[i++ % kFiles];
		if (lgetxattr(path.c_str(), "user.META:label", buffer, sizeof(buffer)) < 0)
			state.SkipWithError("getxattr failed");
	}
}

void BM_ReadAttrLabel(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<BNode> nodes(kFiles);
	for (size_t n = 0; n < kFiles; n++) {
		nodes[n].SetTo(files.paths()[n].c_str());
		nodes[n].WriteAttr("META:label", B_STRING_TYPE, 0, kLabel, sizeof(kLabel));
	}
	char buffer[256];
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++ % kFiles].ReadAttr("META:label", B_STRING_TYPE, 0, buffer, sizeof(buffer))
			< 0)
			state.SkipWithError("ReadAttr failed");
	}
}

void BM_RawGetxattrIcon(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<uint8> bytes = icon(1024, 1);
	for (const std::string& path : files.paths())
		lsetxattr(path.c_str(), "user.BEOS:L:STD_ICON", bytes.data(), bytes.size(), 0);
	std::vector<uint8> buffer(4096);
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files.paths()[i++ % kFiles];
		if (lgetxattr(path.c_str(), "user.BEOS:L:STD_ICON", buffer.data(), buffer.size()) < 0)
			state.SkipWithError("getxattr failed");
	}
}

void BM_RawGetxattrIconPerFile(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<uint8> bytes = icon(1024, 1);
	for (size_t n = 0; n < kFiles; n++) {
		memcpy(bytes.data(), &n, sizeof(n));
		lsetxattr(files.paths()[n].c_str(), "user.BEOS:L:STD_ICON", bytes.data(), bytes.size(), 0);
	}
	std::vector<uint8> buffer(4096);
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files.paths()[i++ % kFiles];
		if (lgetxattr(path.c_str(), "user.BEOS:L:STD_ICON", buffer.data(), buffer.size()) < 0)
			state.SkipWithError("getxattr failed");
	}
}

void BM_ReadAttrIcon(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<BNode> nodes(kFiles);
	std::vector<uint8> bytes = icon(1024, 1);
	for (size_t n = 0; n < kFiles; n++) {
		nodes[n].SetTo(files.paths()[n].c_str());
		nodes[n].WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, bytes.data(), bytes.size());
	}
	std::vector<uint8> buffer(1024);
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++ % kFiles].ReadAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, buffer.data(),
				buffer.size()) < 0)
			state.SkipWithError("ReadAttr failed");
	}
}

// What every successful write pays to the index store when the volume has
// no index for the attribute: the part of WriteAttr that is not ours.
void BM_IndexHookWithoutIndex(benchmark::State& state)
{
	FileSet files(kFiles);
	std::vector<struct stat> stats(kFiles);
	for (size_t n = 0; n < kFiles; n++)
		lstat(files.paths()[n].c_str(), &stats[n]);
	size_t i = 0;
	for (auto _ : state) {
		size_t n = i++ % kFiles;
		platform::index_note_attr_written(
			platform::NodeLocation{files.paths()[n].c_str(), &stats[n]}, "META:label",
			B_STRING_TYPE, kLabel, sizeof(kLabel));
	}
}

// --- The labelling sequence on many files. ---
//
// Every file starts with the same pair of icons (one generic icon shared by
// all). Per file: read the label, read and back up both icons, write the
// label, write both icons, set the time. Mode 0 writes the icons back
// unchanged, so each backup equals its icon; mode 1 writes one tinted pair
// shared by every file.
void BM_LabelSequence(benchmark::State& state)
{
	size_t count = static_cast<size_t>(state.range(0));
	bool tinted = state.range(1) != 0;
	FileSet files(count);
	std::vector<uint8> large = icon(1024, 3), mini = icon(256, 5);
	std::vector<uint8> tintedLarge = icon(1024, 90), tintedMini = icon(256, 95);
	for (const std::string& path : files.paths()) {
		BNode node(path.c_str());
		node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, large.data(), large.size());
		node.WriteAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, mini.data(), mini.size());
	}
	sync();
	const std::vector<uint8>& newLarge = tinted ? tintedLarge : large;
	const std::vector<uint8>& newMini = tinted ? tintedMini : mini;
	std::vector<uint8> buffer(1024);
	double seconds = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		for (const std::string& path : files.paths()) {
			BNode node(path.c_str());
			attr_info info;
			bool ok = node.GetAttrInfo("META:label", &info) == B_ENTRY_NOT_FOUND;
			ssize_t got = node.ReadAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, buffer.data(), 1024);
			ok = ok && node.WriteAttr("HUEMARK:L:ICON_BKP", B_LARGE_ICON_TYPE, 0, buffer.data(),
				static_cast<size_t>(got)) == 1024;
			got = node.ReadAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, buffer.data(), 256);
			ok = ok && node.WriteAttr("HUEMARK:M:ICON_BKP", B_MINI_ICON_TYPE, 0, buffer.data(),
				static_cast<size_t>(got)) == 256;
			ok = ok && node.WriteAttr("META:label", B_STRING_TYPE, 0, kLabel, sizeof(kLabel)) > 0;
			ok = ok && node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, newLarge.data(),
				1024) == 1024;
			ok = ok && node.WriteAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, newMini.data(), 256)
				== 256;
			ok = ok && node.SetModificationTime(time(nullptr)) == B_OK;
			if (!ok) {
				state.SkipWithError("a step of the sequence failed");
				return;
			}
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	state.counters["us_per_file"] = seconds * 1e6 / static_cast<double>(count * state.iterations());
}

}  // namespace

BENCHMARK(BM_RawSetxattrLabel);
BENCHMARK(BM_WriteAttrLabel);
BENCHMARK(BM_RawSetxattrLabelFirst)->Iterations(20000);
BENCHMARK(BM_WriteAttrLabelFirst)->Iterations(20000);
BENCHMARK(BM_RawSetxattrIcon);
BENCHMARK(BM_RawSetxattrIconPerFile);
BENCHMARK(BM_WriteAttrIcon);
BENCHMARK(BM_IndexHookWithoutIndex);
BENCHMARK(BM_RawGetxattrLabel);
BENCHMARK(BM_ReadAttrLabel);
BENCHMARK(BM_RawGetxattrIcon);
BENCHMARK(BM_RawGetxattrIconPerFile);
BENCHMARK(BM_ReadAttrIcon);
BENCHMARK(BM_LabelSequence)
	->ArgsProduct({{2000, 10000, 50000}, {0, 1}})
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
