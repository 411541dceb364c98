// The reindex worker of one volume row: a pass rewrites every label of the
// volume unchanged and reports the files it rewrote, merged, and the end to
// the window.
#include "VolumeIndexLooper.h"

#include <stdio.h>

#include <vector>

#include <AppDefs.h>
#include <AttrProbe.h>
#include <Errors.h>
#include <IndexWriteBatch.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "VolumeIndexWindow.h"

namespace {

const char* kLabelAttribute = "META:label";
const uint32 kStartPass = 'strt';
const uint32 kPassFinished = 'fnsh';

}  // namespace

VolumeIndexLooper::VolumeIndexLooper(int32 device, VolumeIndexWindow* window)
	: BLooper(NULL, B_NORMAL_PRIORITY, 100),
	  fDevice(device),
	  fReports(NULL, window),
	  fIndexing(false),
	  fCancelled(false),
	  fReporting(true),
	  fReportPending(false),
	  fUnreported(0)
{
}

VolumeIndexLooper::VolumeIndexLooper(int32 device, const BMessenger& reports)
	: BLooper(NULL, B_NORMAL_PRIORITY, 100),
	  fDevice(device),
	  fReports(reports),
	  fIndexing(false),
	  fCancelled(false),
	  fReporting(true),
	  fReportPending(false),
	  fUnreported(0)
{
}

VolumeIndexLooper::~VolumeIndexLooper()
{
}

void VolumeIndexLooper::MessageReceived(BMessage* message)
{
	if (message->what == kStartPass) {
		Start();
		return;
	}
	BLooper::MessageReceived(message);
}

void VolumeIndexLooper::error_check(const char* text, status_t status)
{
	printf("%s", text);
	printf("(%s.)\n", status_text(status));
}

void VolumeIndexLooper::Start()
{
	printf("Looper::Start() -- IN\n");
	fIndexing.store(true);

	BVolume volume(fDevice);
	BQuery query;
	error_check("SetVolume", query.SetVolume(&volume));
	error_check("SetPredicate", query.SetPredicate("(name=*)"));
	error_check("Fetch", query.Fetch());

	BMessenger& window = fReports;
	{
		// The index's refreshes of the rewritten labels share their
		// commits; all are committed before the end is reported.
		platform::IndexWriteBatch batch(fDevice);
		entry_ref ref;
		while (!fCancelled.load() && query.GetNextRef(&ref) == B_OK) {
			if (RewriteLabel(ref))
				Report();
			batch.Tick();
		}
	}

	query.Clear();
	BMessage finished(kPassFinished);
	finished.AddInt32("device", fDevice);
	// The files no report has carried yet.
	finished.AddInt32("count", fUnreported);
	fUnreported = 0;
	// The end of the pass must arrive, or the row would stay busy; a full
	// queue is waited out, but only while the window still reads it. Before
	// the window waits for this looper's lock it says it has stopped
	// listening, and then one try is all there is.
	status_t status = window.SendMessage(&finished);
	while (status == B_WOULD_BLOCK && fReporting.load()) {
		snooze(2000);
		status = window.SendMessage(&finished);
	}
	fIndexing.store(false);
	printf("Looper::Start() -- OUT\n");
}

void VolumeIndexLooper::Report()
{
	fUnreported++;
	if (fReportPending.exchange(true))
		return;
	BMessage report(B_QUERY_UPDATE);
	report.AddInt32("opcode", B_ENTRY_CREATED);
	report.AddInt32("device", fDevice);
	report.AddInt32("count", fUnreported);
	// Waiting here could tie this thread to a window that is itself
	// waiting for this looper; a report that finds no room stays counted
	// and goes with the next one.
	if (fReports.SendMessage(&report) == B_OK)
		fUnreported = 0;
	else
		fReportPending.store(false);
}

bool VolumeIndexLooper::RewriteLabel(const entry_ref& ref)
{
	// Most entries carry no label: one attribute request on the path tells,
	// and only the others are opened and read.
	if (!ref_may_have_attribute(&ref, kLabelAttribute))
		return false;
	BNode node;
	if (node.SetTo(&ref) != B_OK)
		return false;
	attr_info info;
	if (node.GetAttrInfo(kLabelAttribute, &info) != B_OK)
		return false;

	// One byte more than the size just given: a value that has grown or
	// shrunk since then reads back with another length, and a value that
	// is not the whole current label must never be written back.
	std::vector<char> buffer(static_cast<size_t>(info.size) + 1);
	ssize_t bytesRead = node.ReadAttr(kLabelAttribute, B_STRING_TYPE, 0, buffer.data(),
		buffer.size());
	if (bytesRead < 0) {
		error_check("node.ReadAttr(META:label) ", static_cast<status_t>(bytesRead));
		return false;
	}
	if (bytesRead != info.size)
		return false;

	printf("file: %s\n", ref.name);
	ssize_t written = node.WriteAttr(kLabelAttribute, B_STRING_TYPE, 0, buffer.data(),
		static_cast<size_t>(bytesRead));
	if (written < 0)
		error_check("node.WriteAttr(META:label) ", static_cast<status_t>(written));
	else
		printf("Attribute written.\n");
	return true;
}
