// The main program's diagnostic routine: the caller's text naming the failed
// call, then the platform's explanation of the status.
#pragma once

#include <SupportDefs.h>

// Prints `text` unchanged, then "Explanation: %s\n" with status_text(status),
// both to standard output.
void error_check(const char* text, long status);
