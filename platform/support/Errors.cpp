// The one place where Linux errno values become statuses, and where a status
// gets its text.
#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct StatusInfo {
	int32_t status;
	int error;  // the errno whose C library text the status shares, or 0
	const char* text;  // used when error is 0
};

// Statuses with a Linux counterpart take its text, so users read what every
// other Linux tool would print for the same failure.
constexpr StatusInfo kStatuses[] = {
	{B_OK, 0, "No error"},
	{B_ERROR, 0, "General system error"},
	{B_NO_MEMORY, ENOMEM, nullptr},
	{B_BAD_VALUE, EINVAL, nullptr},
	{B_BAD_TYPE, 0, "Bad type"},
	{B_BAD_INDEX, 0, "Index not in range for the data set"},
	{B_NAME_NOT_FOUND, 0, "Name not found"},
	{B_MISMATCHED_VALUES, 0, "Mismatched values"},
	{B_NO_INIT, 0, "Initialization failed"},
	{B_BUSY, EBUSY, nullptr},
	{B_NOT_ALLOWED, EPERM, nullptr},
	{B_PERMISSION_DENIED, EACCES, nullptr},
	{B_TIMED_OUT, ETIMEDOUT, nullptr},
	{B_INTERRUPTED, EINTR, nullptr},
	{B_WOULD_BLOCK, EAGAIN, nullptr},
	{B_BAD_THREAD_ID, ESRCH, nullptr},
	{B_BAD_PORT_ID, 0, "Bad port ID"},
	{B_NOT_SUPPORTED, EOPNOTSUPP, nullptr},
	{B_BUFFER_OVERFLOW, EOVERFLOW, nullptr},
	{B_BAD_DATA, EBADMSG, nullptr},
	{B_DONT_DO_THAT, 0, "Operation not allowed here"},
	{B_NAME_IN_USE, EADDRINUSE, nullptr},
	{B_IO_ERROR, EIO, nullptr},
	{B_CANCELED, ECANCELED, nullptr},
	{B_FILE_ERROR, EBADF, nullptr},
	{B_FILE_NOT_FOUND, 0, "File not found"},
	{B_FILE_EXISTS, EEXIST, nullptr},
	{B_ENTRY_NOT_FOUND, ENOENT, nullptr},
	{B_NAME_TOO_LONG, ENAMETOOLONG, nullptr},
	{B_NOT_A_DIRECTORY, ENOTDIR, nullptr},
	{B_DIRECTORY_NOT_EMPTY, ENOTEMPTY, nullptr},
	{B_DEVICE_FULL, ENOSPC, nullptr},
	{B_READ_ONLY_DEVICE, EROFS, nullptr},
	{B_IS_A_DIRECTORY, EISDIR, nullptr},
	{B_NO_MORE_FDS, EMFILE, nullptr},
	{B_CROSS_DEVICE_LINK, EXDEV, nullptr},
	{B_LINK_LIMIT, ELOOP, nullptr},
	{B_BUSTED_PIPE, EPIPE, nullptr},
	{B_FILE_TOO_LARGE, E2BIG, nullptr},
	{B_DEVICE_NOT_FOUND, ENODEV, nullptr},
	{B_BAD_FILE_DESCRIPTOR, 0, "Bad file descriptor"},
	{B_BAD_REPLY, 0, "Bad reply"},
	{B_DUPLICATE_REPLY, 0, "Duplicate reply"},
	{B_MESSAGE_TO_SELF, 0, "Cannot send message to self"},
	{B_BAD_HANDLER, 0, "Bad handler"},
	{B_ALREADY_RUNNING, 0, "Already running"},
	{B_LAUNCH_FAILED, 0, "Launch failed"},
	{B_AMBIGUOUS_APP_LAUNCH, 0, "Ambiguous app launch"},
	{B_UNKNOWN_MIME_TYPE, 0, "Unknown MIME type"},
	{B_BAD_SCRIPT_SYNTAX, 0, "Bad script syntax"},
	{B_LAUNCH_FAILED_NO_RESOLVE_LINK, 0, "Could not resolve a link"},
	{B_LAUNCH_FAILED_EXECUTABLE, 0, "File is mistakenly marked as executable"},
	{B_LAUNCH_FAILED_APP_NOT_FOUND, 0, "Application could not be found"},
	{B_LAUNCH_FAILED_APP_IN_TRASH, 0, "Application is in the trash"},
	{B_LAUNCH_FAILED_NO_PREFERRED_APP, 0, "There is no preferred application for this type of file"},
	{B_LAUNCH_FAILED_FILES_APP_NOT_FOUND, 0, "This file has a preferred app, but it could not be found"},
	{B_BAD_MIME_SNIFFER_RULE, 0, "Bad sniffer rule"},
	{B_NOT_A_MESSAGE, 0, "Data is not a message"},
	{B_NO_DISPLAY, 0, "No display available"},
};

// errno values that share a status with another errno above.
struct ErrnoAlias {
	int error;
	int32_t status;
};

constexpr ErrnoAlias kAliases[] = {
	{ENOTSUP, B_NOT_SUPPORTED},  // equal to EOPNOTSUPP on Linux, kept for clarity
	{ENODATA, B_ENTRY_NOT_FOUND},  // a missing extended attribute
	{ENOSYS, B_NOT_SUPPORTED},
	{ENOTTY, B_NOT_SUPPORTED},
	{ERANGE, B_BUFFER_OVERFLOW},
	{EFBIG, B_FILE_TOO_LARGE},
	{EDQUOT, B_DEVICE_FULL},
	{ENFILE, B_NO_MORE_FDS},
	{ENXIO, B_DEVICE_NOT_FOUND},
	{ESTALE, B_ENTRY_NOT_FOUND},
	{ETXTBSY, B_BUSY},
	{ECONNREFUSED, B_BAD_PORT_ID},
	{ECONNRESET, B_BUSTED_PIPE},
	{ENOTCONN, B_BAD_PORT_ID},
	{ENOEXEC, B_LAUNCH_FAILED_EXECUTABLE},
};

}  // namespace

int32_t status_from_errno(int error)
{
	if (error == 0)
		return B_OK;
	for (const ErrnoAlias& alias : kAliases) {
		if (alias.error == error)
			return alias.status;
	}
	for (const StatusInfo& info : kStatuses) {
		if (info.error == error)
			return info.status;
	}
	return B_ERROR;
}

const char* status_text(int32_t status)
{
	for (const StatusInfo& info : kStatuses) {
		if (info.status == status)
			return info.error != 0 ? strerror(info.error) : info.text;
	}
	thread_local char unknown[48];
	snprintf(unknown, sizeof(unknown), "Unknown error %d", static_cast<int>(status));
	return unknown;
}
