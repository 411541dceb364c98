// Status codes of the platform. B_OK is 0, B_ERROR is -1 and every error is
// negative. Linux errors become statuses in one place (status_from_errno);
// status_text gives the text users see for any status.
#pragma once

#include <cstdint>

enum : int32_t {
	B_OK = 0,
	B_NO_ERROR = 0,
	B_ERROR = -1,

	// General
	B_NO_MEMORY = -2,
	B_BAD_VALUE = -3,
	B_BAD_TYPE = -4,
	B_BAD_INDEX = -5,
	B_NAME_NOT_FOUND = -6,
	B_MISMATCHED_VALUES = -7,
	B_NO_INIT = -8,
	B_BUSY = -9,
	B_NOT_ALLOWED = -10,
	B_PERMISSION_DENIED = -11,
	B_TIMED_OUT = -12,
	B_INTERRUPTED = -13,
	B_WOULD_BLOCK = -14,
	B_BAD_THREAD_ID = -15,
	B_BAD_PORT_ID = -16,
	B_NOT_SUPPORTED = -17,
	B_UNSUPPORTED = -17,
	B_BUFFER_OVERFLOW = -18,
	B_BAD_DATA = -19,
	B_DONT_DO_THAT = -20,
	B_NAME_IN_USE = -21,
	B_IO_ERROR = -22,
	B_CANCELED = -23,

	// Storage
	B_FILE_ERROR = -30,
	B_FILE_NOT_FOUND = -31,
	B_FILE_EXISTS = -32,
	B_ENTRY_NOT_FOUND = -33,
	B_NAME_TOO_LONG = -34,
	B_NOT_A_DIRECTORY = -35,
	B_DIRECTORY_NOT_EMPTY = -36,
	B_DEVICE_FULL = -37,
	B_READ_ONLY_DEVICE = -38,
	B_IS_A_DIRECTORY = -39,
	B_NO_MORE_FDS = -40,
	B_CROSS_DEVICE_LINK = -41,
	B_LINK_LIMIT = -42,
	B_BUSTED_PIPE = -43,
	B_FILE_TOO_LARGE = -44,
	B_DEVICE_NOT_FOUND = -45,
	B_BAD_FILE_DESCRIPTOR = -46,

	// Application kit
	B_BAD_REPLY = -60,
	B_DUPLICATE_REPLY = -61,
	B_MESSAGE_TO_SELF = -62,
	B_BAD_HANDLER = -63,
	B_ALREADY_RUNNING = -64,
	B_LAUNCH_FAILED = -65,
	B_AMBIGUOUS_APP_LAUNCH = -66,
	B_UNKNOWN_MIME_TYPE = -67,
	B_BAD_SCRIPT_SYNTAX = -68,
	B_LAUNCH_FAILED_NO_RESOLVE_LINK = -69,
	B_LAUNCH_FAILED_EXECUTABLE = -70,
	B_LAUNCH_FAILED_APP_NOT_FOUND = -71,
	B_LAUNCH_FAILED_APP_IN_TRASH = -72,
	B_LAUNCH_FAILED_NO_PREFERRED_APP = -73,
	B_LAUNCH_FAILED_FILES_APP_NOT_FOUND = -74,
	B_BAD_MIME_SNIFFER_RULE = -75,
	B_NOT_A_MESSAGE = -76,

	// Interface kit
	B_NO_DISPLAY = -90,
};

// The status for a Linux errno value. Call it right after the failing call,
// with the errno that call left. 0 gives B_OK; an errno without a closer
// status gives B_ERROR.
int32_t status_from_errno(int error);

// The platform's text for a status, as users read it. Statuses that have a
// Linux counterpart use the C library's text for it ("No such file or
// directory" for B_ENTRY_NOT_FOUND); an unknown code gives a text naming its
// number. The result stays valid until the next call on the same thread.
const char* status_text(int32_t status);
