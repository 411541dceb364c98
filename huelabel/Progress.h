// The progress line of a long run on standard error: files done of total,
// the rate and the time left. Shown only when standard error is a terminal
// and the run has lasted half a second; erased when the run ends.
#pragma once

#include <SupportDefs.h>

class ProgressLine {
public:
	ProgressLine(int32 total, bool allowed);
	~ProgressLine();
	void Update(int32 done);
	// Erases the line (also done by the destructor).
	void Finish();

private:
	int32 fTotal;
	bool fAllowed;
	bool fShown = false;
	bigtime_t fStart;
	bigtime_t fLastDrawn = 0;
};
