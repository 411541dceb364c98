// The scan thread: reading a live query's results or walking a volume, and
// posting what it finds in batches.
#include "VolumeScan.h"

#include <errno.h>
#include <ftw.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <Node.h>
#include <OS.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "FilesMessages.h"

namespace {

constexpr int32 kBatchSize = 500;
constexpr bigtime_t kProgressInterval = 100000;
// The walk's open directories (nftw keeps one descriptor per level).
constexpr int kWalkDescriptors = 32;

// nftw takes a plain function; the walking scan is per thread.
thread_local VolumeScan* tWalking = nullptr;

}  // namespace

VolumeScan::VolumeScan(int32 device, int64 scanId, const std::string& mountPoint,
	const std::vector<std::string>& predicates, BMessenger window)
	:
	fDevice(device),
	fScanId(scanId),
	fMountPoint(mountPoint),
	fPredicates(predicates),
	fWindow(window),
	fCancelled(false)
{
}

VolumeScan::~VolumeScan()
{
	Cancel();
	if (fThread.joinable())
		fThread.join();
}

void VolumeScan::Start()
{
	fThread = std::thread([this] { Run(); });
}

bool VolumeScan::ReadLabel(const char* path, std::string* label)
{
	// Most files carry no label: one cheap call tells, before the
	// platform's read with its type handling.
	char probe[1];
	if (lgetxattr(path, "user.META:label", probe, 0) < 0)
		return false;
	BNode node(path);
	if (node.InitCheck() != B_OK)
		return false;
	char buffer[B_ATTR_NAME_LENGTH * 4];
	ssize_t length = node.ReadAttr("META:label", B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return false;
	buffer[length] = '\0';
	label->assign(buffer);
	return !label->empty();
}

void VolumeScan::Run()
{
	fBatch = std::make_unique<BMessage>(kMsgScanBatch);
	if (!fPredicates.empty())
		ReadQueries();
	else
		Walk();
	Finish();
	// The rows are all there; now the queries that only stay live.
	for (size_t i = 1; i < fPredicates.size() && !fCancelled.load(); i++) {
		if (std::unique_ptr<BQuery> query = LiveQuery(fPredicates[i]))
			fQueries.push_back(std::move(query));
	}
}

void VolumeScan::Finish()
{
	FlushBatch();
	Progress(true);
	BMessage done(kMsgScanDone);
	done.AddInt32("device", fDevice);
	done.AddInt64("scan", fScanId);
	done.AddBool("cancelled", fCancelled.load());
	done.AddInt32("status", fStatus);
	Post(&done);
}

std::unique_ptr<BQuery> VolumeScan::LiveQuery(const std::string& predicate)
{
	auto query = std::make_unique<BQuery>();
	BVolume volume(fDevice);
	status_t status = query->SetVolume(&volume);
	if (status == B_OK)
		status = query->SetPredicate(predicate.c_str());
	if (status == B_OK)
		status = query->SetTarget(fWindow);
	if (status == B_OK)
		status = query->Fetch();
	if (status != B_OK) {
		fStatus = status;
		return nullptr;
	}
	return query;
}

void VolumeScan::ReadQueries()
{
	std::unique_ptr<BQuery> all = LiveQuery(fPredicates.front());
	if (all == nullptr)
		return;
	entry_ref ref;
	while (!fCancelled.load() && all->GetNextRef(&ref) == B_OK) {
		fDone++;
		if (ref.directory_path() == NULL)
			continue;
		std::string folder = ref.directory_path();
		std::string path = folder == "/" ? "/" + std::string(ref.name) : folder + "/" + ref.name;
		std::string label;
		struct stat st;
		if (lstat(path.c_str(), &st) == 0 && ReadLabel(path.c_str(), &label))
			AddFile((int64)st.st_ino, folder, ref.name, label);
		Progress(false);
	}
	fQueries.push_back(std::move(all));
}

void VolumeScan::Walk()
{
	struct statvfs fs;
	if (statvfs(fMountPoint.c_str(), &fs) == 0 && fs.f_files >= fs.f_ffree)
		fTotal = (int64)(fs.f_files - fs.f_ffree);
	tWalking = this;
	auto visit = [](const char* path, const struct stat* st, int type, struct FTW* ftw) -> int {
		VolumeScan* scan = tWalking;
		if (scan->fCancelled.load())
			return 1;
		scan->fDone++;
		if (type == FTW_F || type == FTW_SL) {
			std::string label;
			if (type == FTW_F && ReadLabel(path, &label)) {
				std::string full(path);
				size_t slash = full.rfind('/');
				std::string folder = slash == 0 ? "/" : full.substr(0, slash);
				scan->AddFile((int64)st->st_ino, folder, full.substr(slash + 1), label);
			}
		}
		scan->Progress(false);
		return 0;
	};
	int result = nftw(fMountPoint.c_str(), visit, kWalkDescriptors, FTW_PHYS | FTW_MOUNT);
	if (result < 0)
		fStatus = status_from_errno(errno);
	tWalking = nullptr;
}

void VolumeScan::AddFile(int64 node, const std::string& folder, const std::string& name,
	const std::string& label)
{
	fBatch->AddInt64("node", node);
	fBatch->AddString("folder", folder.c_str());
	fBatch->AddString("name", name.c_str());
	fBatch->AddString("label", label.c_str());
	if (++fInBatch >= kBatchSize)
		FlushBatch();
}

void VolumeScan::FlushBatch()
{
	if (fInBatch == 0)
		return;
	fBatch->AddInt32("device", fDevice);
	fBatch->AddInt64("scan", fScanId);
	Post(fBatch.get());
	fBatch = std::make_unique<BMessage>(kMsgScanBatch);
	fInBatch = 0;
}

void VolumeScan::Progress(bool force)
{
	bigtime_t now = system_time();
	if (!force && now - fLastProgress < kProgressInterval)
		return;
	fLastProgress = now;
	BMessage progress(kMsgScanProgress);
	progress.AddInt32("device", fDevice);
	progress.AddInt64("scan", fScanId);
	progress.AddInt64("done", fDone);
	progress.AddInt64("total", fTotal);
	// Progress is only a picture: when the queue is full, skip it.
	fWindow.SendMessage(&progress);
}

bool VolumeScan::Post(BMessage* message)
{
	while (true) {
		status_t status = fWindow.SendMessage(message);
		if (status == B_OK)
			return true;
		if (status != B_WOULD_BLOCK || fCancelled.load())
			return false;
		snooze(2000);
	}
}
