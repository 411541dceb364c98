#include <Errors.h>
#include <SupportDefs.h>

#include <cerrno>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

TEST(Errors, FixedValuesAndSigns)
{
	EXPECT_EQ(B_OK, 0);
	EXPECT_EQ(B_ERROR, -1);
	for (status_t s : {B_NO_MEMORY, B_BAD_VALUE, B_ENTRY_NOT_FOUND, B_FILE_ERROR, B_NOT_ALLOWED,
			 B_DEVICE_FULL, B_BUSY, B_NO_INIT, B_PERMISSION_DENIED, B_FILE_EXISTS,
			 B_NAME_NOT_FOUND, B_BAD_TYPE, B_BAD_INDEX, B_WOULD_BLOCK, B_TIMED_OUT,
			 B_READ_ONLY_DEVICE, B_NOT_SUPPORTED, B_NAME_TOO_LONG, B_LINK_LIMIT,
			 B_BUFFER_OVERFLOW, B_MISMATCHED_VALUES, B_INTERRUPTED})
		EXPECT_LT(s, 0) << s;
}

TEST(Errors, ErrnoMapping)
{
	struct Case {
		int error;
		status_t status;
	} cases[] = {
		{0, B_OK}, {ENOENT, B_ENTRY_NOT_FOUND}, {ENODATA, B_ENTRY_NOT_FOUND},
		{EACCES, B_PERMISSION_DENIED}, {EPERM, B_NOT_ALLOWED}, {EROFS, B_READ_ONLY_DEVICE},
		{ENOTSUP, B_NOT_SUPPORTED}, {ENOSPC, B_DEVICE_FULL}, {E2BIG, B_FILE_TOO_LARGE},
		{EEXIST, B_FILE_EXISTS}, {ENOMEM, B_NO_MEMORY}, {EINVAL, B_BAD_VALUE},
		{ENAMETOOLONG, B_NAME_TOO_LONG}, {ELOOP, B_LINK_LIMIT}, {ERANGE, B_BUFFER_OVERFLOW},
		{EAGAIN, B_WOULD_BLOCK}, {EBUSY, B_BUSY}, {EBADF, B_FILE_ERROR}, {EHOSTDOWN, B_ERROR},
	};
	for (const Case& c : cases)
		EXPECT_EQ(status_from_errno(c.error), c.status) << strerror(c.error);
}

TEST(Errors, TextsAreLinuxTextsOrNameTheNumber)
{
	EXPECT_STREQ(status_text(B_ENTRY_NOT_FOUND), "No such file or directory");
	EXPECT_STREQ(status_text(B_PERMISSION_DENIED), "Permission denied");
	EXPECT_STREQ(status_text(B_FILE_EXISTS), "File exists");
	EXPECT_STREQ(status_text(-123456), "Unknown error -123456");
	// Every status the programs name has a text of its own, not the fallback.
	for (status_t s : {B_OK, B_ERROR, B_FILE_ERROR, B_NOT_ALLOWED, B_DEVICE_FULL, B_NO_MEMORY,
			 B_BAD_VALUE, B_BUSY, B_NO_INIT, B_NAME_NOT_FOUND, B_READ_ONLY_DEVICE}) {
		EXPECT_STRNE(status_text(s), "") << s;
		EXPECT_NE(strncmp(status_text(s), "Unknown error", 13), 0) << s;
	}
}

TEST(SupportDefs, SnoozeAndSystemTime)
{
	bigtime_t start = system_time();
	EXPECT_EQ(snooze(20000), B_OK);
	EXPECT_GE(system_time() - start, 20000);
}
