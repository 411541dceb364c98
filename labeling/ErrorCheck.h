// The main program's diagnostic routine: the caller's text naming the failed
// call, then the platform's explanation of the status.
#pragma once

#include <SupportDefs.h>

#include <string>

// Prints `text` unchanged, then "Explanation: %s\n" with status_text(status),
// both to standard output.
void error_check(const char* text, long status);

// Trace lines held back while the engine does a later step's system call
// first: a step that must reach the disk early (a backup before the label)
// still prints where the trace puts it. Print() writes what was held.
class HeldTrace {
public:
	void Line(const char* text) { fText += text; }
	void ErrorCheck(const char* text, long status);
	void Print();

private:
	std::string fText;
};
