// Command codes of the platform's own messages. The programs' own commands
// are lower-case four-character codes; the platform's start with '_' so the
// two never meet.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	// Application
	B_ARGV_RECEIVED = '_ARG',
	B_REFS_RECEIVED = '_RRC',
	B_READY_TO_RUN = '_RTR',
	B_QUIT_REQUESTED = '_QRQ',
	B_ABOUT_REQUESTED = '_ABR',
	B_CANCEL = '_CNC',
	B_SIMPLE_DATA = 'DATA',

	// Windows and views
	B_PULSE = '_PUL',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_WHEEL_CHANGED = '_MWC',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_MOVED = '_WMV',
	B_WINDOW_RESIZED = '_WRS',
	B_ZOOM = '_WZM',
	// The screen's size or monitors changed; "frame" is the new screen frame.
	B_SCREEN_CHANGED = '_SCH',
	B_CONTROL_INVOKED = '_CIV',
	B_VALUE_CHANGED = '_VCH',

	// Storage notices
	B_NODE_MONITOR = 'NDMN',
	B_QUERY_UPDATE = 'QUPD',
};
