// The reindex looper on a volume of its own: a pass rewrites every label
// unchanged (so the fresh index takes the files in), reports each file and
// then the end, never writes back a value that is not the whole current
// label, and ends at once when cancelled.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Directory.h>
#include <File.h>
#include <FsInfo.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "IndexerTestSupport.h"
#include "QueryCount.h"
#include "VolumeIndexLooper.h"

namespace {

// Stands in for the window: keeps what the looper posts, in order.
class Recorder : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		int32 device = -1;
		int32 opcode = 0;
		int32 count = -1;
		message->FindInt32("device", &device);
		message->FindInt32("opcode", &opcode);
		message->FindInt32("count", &count);
		fGot.push_back({message->what, opcode, device, count});
		if (message->what == B_QUERY_UPDATE && acknowledge.load() != NULL)
			acknowledge.load()->ReportTaken();
		fChanged.notify_all();
	}
	struct Got {
		uint32 what;
		int32 opcode;
		int32 device;
		int32 count;
	};
	// Takes each report as the window does, when set.
	std::atomic<VolumeIndexLooper*> acknowledge{NULL};
	// Waits for the end-of-pass report; false after `seconds`.
	bool WaitForFinish(int seconds = 20)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(seconds), [this] {
			for (const Got& g : fGot) {
				if (g.what == 'fnsh')
					return true;
			}
			return false;
		});
	}
	std::vector<Got> Received()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fGot;
	}
	void Forget()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fGot.clear();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Got> fGot;
};

std::string raw_label(const std::string& path)
{
	char buffer[4096];
	ssize_t n = getxattr(path.c_str(), "user.META:label", buffer, sizeof(buffer));
	return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
}

void write_label(const std::string& path, const std::string& value)
{
	BNode node(path.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK) << path;
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, value.data(), value.size()),
		static_cast<ssize_t>(value.size()));
}

int64 indexed_labels(int32 device)
{
	return test::count_query(device, "'META:label'='*'");
}

class VolumeIndexLooperTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "needs root to mount a tmpfs volume of its own";
		volume = std::make_unique<test::TestVolume>(dir.path(), "pass-volume");
		ASSERT_TRUE(volume->mounted());
		recorder = new Recorder();
		recorder->Run();
	}
	void TearDown() override
	{
		if (looper != NULL) {
			looper->Lock();
			looper->Quit();
		}
		if (recorder != NULL) {
			recorder->Lock();
			recorder->Quit();
		}
	}
	void StartLooper()
	{
		looper = new VolumeIndexLooper(volume->device(), BMessenger(NULL, recorder));
		ASSERT_GE(looper->Run(), 0);
	}
	std::string MakeFile(const std::string& relative)
	{
		std::string path = volume->file(relative);
		EXPECT_TRUE(test::write_file(path, "x"));
		return path;
	}

	test::Watchdog watchdog{60, "VolumeIndexLooperTest"};
	test::TempDir dir;
	std::unique_ptr<test::TestVolume> volume;
	Recorder* recorder = NULL;
	VolumeIndexLooper* looper = NULL;
};

}  // namespace

TEST_F(VolumeIndexLooperTest, PassRewritesEveryLabelUnchangedAndReportsTheFilesThenTheEnd)
{
	mkdir(volume->file("sub").c_str(), 0755);
	// Labels written before the index exists are not in it.
	std::map<std::string, std::string> labels = {
		{"a.txt", std::string("Essential", 10)},
		{"b.txt", std::string("In Progress", 12)},
		{"sub/c.txt", std::string("")},  // zero bytes
		{"sub/d.txt", std::string("Hot\0tail", 8)},
	};
	for (auto& [leaf, value] : labels)
		write_label(MakeFile(leaf), value);
	MakeFile("plain.txt");
	MakeFile("sub/plain2.txt");
	std::map<std::string, std::string> before;
	for (auto& [leaf, value] : labels)
		before[leaf] = raw_label(volume->file(leaf));
	ASSERT_EQ(fs_create_index(volume->device(), "META:label", B_STRING_TYPE, 0), B_OK);
	EXPECT_EQ(indexed_labels(volume->device()), 0);

	StartLooper();
	test::StdoutCapture out;
	ASSERT_EQ(looper->PostMessage('strt'), B_OK);
	ASSERT_TRUE(recorder->WaitForFinish());
	ASSERT_TRUE(test::wait_until([&] { return !looper->IsRunning(); }));
	std::string trace = out.Text();

	for (auto& [leaf, value] : labels)
		EXPECT_EQ(raw_label(volume->file(leaf)), before[leaf]) << leaf;
	EXPECT_EQ(raw_label(volume->file("plain.txt")), "<none>");
	EXPECT_EQ(indexed_labels(volume->device()), static_cast<int64>(labels.size()));

	// Nobody took the first report, so it was the only one; the end of the
	// pass carries the other files.
	std::vector<Recorder::Got> got = recorder->Received();
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].what, static_cast<uint32>(B_QUERY_UPDATE));
	EXPECT_EQ(got[0].opcode, B_ENTRY_CREATED);
	EXPECT_EQ(got[0].device, volume->device());
	EXPECT_EQ(got[0].count, 1);
	EXPECT_EQ(got.back().what, static_cast<uint32>('fnsh'));
	EXPECT_EQ(got.back().device, volume->device());
	EXPECT_EQ(got.back().count, static_cast<int32>(labels.size()) - 1);

	size_t in = trace.find("Looper::Start() -- IN\n");
	size_t setVolume = test::find_after(trace, "SetVolume(", in);
	size_t setPredicate = test::find_after(trace, "SetPredicate(", setVolume);
	size_t fetch = test::find_after(trace, "Fetch(", setPredicate);
	size_t outLine = test::find_after(trace, "Looper::Start() -- OUT\n", fetch);
	EXPECT_NE(outLine, std::string::npos) << trace;
	for (const char* leaf : {"a.txt", "b.txt", "c.txt", "d.txt"})
		EXPECT_NE(trace.find(std::string("file: ") + leaf + "\n"), std::string::npos) << leaf;
	EXPECT_EQ(trace.find("file: plain"), std::string::npos);
}

TEST_F(VolumeIndexLooperTest, ReportsTakenOneByOneStillCountEveryFileOnce)
{
	const int kFiles = 300;
	for (int i = 0; i < kFiles; i++)
		write_label(MakeFile("f" + std::to_string(i)), "Hot");
	ASSERT_EQ(fs_create_index(volume->device(), "META:label", B_STRING_TYPE, 0), B_OK);
	StartLooper();
	recorder->acknowledge.store(looper);
	ASSERT_EQ(looper->PostMessage('strt'), B_OK);
	ASSERT_TRUE(recorder->WaitForFinish());
	int32 total = 0;
	for (const Recorder::Got& got : recorder->Received()) {
		if (got.what == B_QUERY_UPDATE) {
			EXPECT_GE(got.count, 1);
		}
		total += got.count;
	}
	EXPECT_EQ(total, kFiles);
	recorder->acknowledge.store(NULL);
}

TEST_F(VolumeIndexLooperTest, VolumeWithoutLabelsOrCancelledPassPostsOnlyTheEnd)
{
	MakeFile("plain.txt");
	StartLooper();
	ASSERT_EQ(looper->PostMessage('strt'), B_OK);
	ASSERT_TRUE(recorder->WaitForFinish());
	ASSERT_EQ(recorder->Received().size(), 1u);

	// A cancelled looper (its volume went away) ends a pass before the
	// first file, labelled or not.
	write_label(MakeFile("labelled.txt"), "Hot");
	recorder->Forget();
	looper->Cancel();
	ASSERT_EQ(looper->PostMessage('strt'), B_OK);
	ASSERT_TRUE(recorder->WaitForFinish());
	std::vector<Recorder::Got> got = recorder->Received();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, static_cast<uint32>('fnsh'));
}

TEST_F(VolumeIndexLooperTest, LabelChangedDuringThePassIsNeverCutOrPadded)
{
	// Another program keeps relabelling the files between a short and a
	// long value while passes run. Reading the value with the size asked
	// just before could give a prefix of the long value; nothing but the
	// two whole values may ever be stored.
	const std::string shortLabel("A", 2);
	const std::string longLabel("Reasonably long label", 22);
	std::vector<std::string> files;
	for (int i = 0; i < 40; i++) {
		files.push_back(MakeFile("f" + std::to_string(i)));
		write_label(files.back(), shortLabel);
	}
	std::atomic<bool> stop(false);
	std::atomic<int> strange(0);
	std::thread relabeller([&] {
		bool flip = false;
		while (!stop.load()) {
			for (const std::string& path : files) {
				BNode node(path.c_str());
				const std::string& value = flip ? longLabel : shortLabel;
				node.WriteAttr("META:label", B_STRING_TYPE, 0, value.data(), value.size());
			}
			flip = !flip;
		}
	});
	std::thread observer([&] {
		while (!stop.load()) {
			for (const std::string& path : files) {
				std::string value = raw_label(path);
				if (value != shortLabel && value != longLabel)
					strange++;
			}
		}
	});
	StartLooper();
	for (int pass = 0; pass < 30; pass++) {
		recorder->Forget();
		ASSERT_EQ(looper->PostMessage('strt'), B_OK);
		ASSERT_TRUE(recorder->WaitForFinish());
	}
	stop.store(true);
	relabeller.join();
	observer.join();
	EXPECT_EQ(strange.load(), 0);
	for (const std::string& path : files) {
		std::string value = raw_label(path);
		EXPECT_TRUE(value == shortLabel || value == longLabel) << path;
	}
}
