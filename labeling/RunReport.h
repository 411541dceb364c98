// What happened to each file of a labelling run, for the callers that tell
// the user which files failed and how far a long run has got (the programs'
// exit status, their standard-error summary, a progress line). The engine's
// trace on standard output is not affected by it.
//
// Threads: a report belongs to the thread running the engine; the callback
// runs on that thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <SupportDefs.h>

struct LabelFailure {
	std::string path;	// the file as the run named it
	std::string reason;	// a short text: "Permission denied", "dangling link", …
};

class LabelRunReport {
public:
	// A file's first failure is the one reported; later ones add nothing.
	void Fail(const std::string& path, const std::string& reason)
	{
		if (!fFailures.empty() && fFailures.back().path == path)
			return;
		fFailures.push_back({path, reason});
	}
	// Called by the engine after each file, failed or not.
	void FileDone()
	{
		fDone++;
		if (onFileDone)
			onFileDone(fDone);
	}

	const std::vector<LabelFailure>& Failures() const { return fFailures; }
	int32 CountDone() const { return fDone; }

	std::function<void(int32 done)> onFileDone;

private:
	std::vector<LabelFailure> fFailures;
	int32 fDone = 0;
};
