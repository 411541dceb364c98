// The messages the HuemarkFiles window receives from its controls, its
// scan threads and its launcher threads.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	kMsgOpen = 'fopn',          // Enter or a double click on a row
	kMsgShowInFolder = 'fshw',  // the "Show in Folder" button
	kMsgChooseLabel = 'flbl',   // int32 "slot": 1..7, 0 other labels, -1 all
	kMsgChooseVolume = 'fvol',  // int32 "device", -1 all
	kMsgCancelScan = 'fcnc',    // the scan's Cancel button
	kMsgSelection = 'fsel',     // the selected row changed

	// From a scan thread: int32 "device", int64 "scan" (the scan's number),
	// then per file int64 "node", string "folder", "name" and "label".
	kMsgScanBatch = 'fbat',
	// int32 "device", int64 "scan", int64 "done" and "total" (entries).
	kMsgScanProgress = 'fprg',
	// int32 "device", int64 "scan", bool "cancelled", int32 "status".
	kMsgScanDone = 'fdon',

	// From a launcher thread: string "path", string "how" ("application",
	// "file manager", "folder"), int32 "status".
	kMsgLaunched = 'flnc',

	// To the application: the window has closed.
	kMsgWindowClosed = 'fwcl',
};
