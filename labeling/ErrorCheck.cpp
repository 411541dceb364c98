// error_check: the two-part diagnostic every failed call of the main
// program prints, and the same lines held back for later.
#include "ErrorCheck.h"

#include <Errors.h>

#include <cstdio>

void
error_check(const char* text, long status)
{
	printf("%s", text);
	printf("Explanation: %s\n", status_text((status_t)status));
}

void
HeldTrace::ErrorCheck(const char* text, long status)
{
	fText += text;
	fText += "Explanation: ";
	fText += status_text((status_t)status);
	fText += "\n";
}

void
HeldTrace::Print()
{
	if (!fText.empty())
		fputs(fText.c_str(), stdout);
	fText.clear();
}
