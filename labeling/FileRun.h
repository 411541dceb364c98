// One file of a labelling run as its steps see it: the reference the run
// was given and the report that learns of the file's failures. Lives on
// the engine's thread for the length of one file.
#pragma once

#include <SupportDefs.h>

class LabelRunReport;
struct entry_ref;

class FileRun {
public:
	FileRun(const entry_ref* ref, LabelRunReport* report) : fRef(ref), fReport(report) {}

	// The file failed with `status` (its text is the reason given).
	void Fail(status_t status);
	void Fail(const char* reason);
	// The file could not be opened: a link whose target is missing is said
	// to be a "dangling link", anything else by its status.
	void FailOpen(status_t status);

	const entry_ref* Ref() const { return fRef; }
	// Whether any step of the file failed.
	bool Failed() const { return fFailed; }

private:
	const entry_ref* fRef;
	LabelRunReport* fReport;
	bool fFailed = false;
};
