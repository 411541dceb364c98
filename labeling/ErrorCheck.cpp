// error_check: the two-part diagnostic every failed call of the main
// program prints.
#include "ErrorCheck.h"

#include <Errors.h>

#include <cstdio>

void
error_check(const char* text, long status)
{
	printf("%s", text);
	printf("Explanation: %s\n", status_text((status_t)status));
}
