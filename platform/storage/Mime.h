// File-type constants: icon sizes, application verbs, type lengths.
#pragma once

#include <SupportDefs.h>

enum icon_size : int32 {
	B_LARGE_ICON = 32,
	B_MINI_ICON = 16,
};

enum app_verb : int32 {
	B_OPEN = 0,
};

enum : int32 {
	B_MIME_TYPE_LENGTH = 240,  // the longest type with its NUL
};

// The type of folders, and of symbolic links not followed.
inline constexpr const char* B_DIRECTORY_MIME_TYPE = "application/x-vnd.be-directory";
inline constexpr const char* B_SYMLINK_MIME_TYPE = "application/x-vnd.be-symlink";
inline constexpr const char* B_APP_MIME_TYPE = "application/x-vnd.be-elfexecutable";
inline constexpr const char* B_FILE_MIME_TYPE = "application/octet-stream";
