// Drawing and erasing the progress line.
#include "Progress.h"

#include <cstdio>

#include <time.h>
#include <unistd.h>

namespace {

bigtime_t now()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<bigtime_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

const bigtime_t kDelay = 500000;    // a run shorter than this shows nothing
const bigtime_t kRedraw = 100000;   // at most ten redraws a second

}  // namespace

ProgressLine::ProgressLine(int32 total, bool allowed)
	:
	fTotal(total),
	fAllowed(allowed && isatty(STDERR_FILENO) == 1),
	fStart(now())
{
}

ProgressLine::~ProgressLine()
{
	Finish();
}

void ProgressLine::Update(int32 done)
{
	if (!fAllowed)
		return;
	bigtime_t t = now();
	if (t - fStart < kDelay || (fShown && t - fLastDrawn < kRedraw && done < fTotal))
		return;
	fLastDrawn = t;
	fShown = true;
	double seconds = (t - fStart) / 1e6;
	double rate = done / seconds;
	double left = rate > 0 ? (fTotal - done) / rate : 0;
	fprintf(stderr, "\r\033[K%d/%d files, %.0f/s, %.0f s left", done, fTotal, rate, left);
	fflush(stderr);
}

void ProgressLine::Finish()
{
	if (!fShown)
		return;
	fShown = false;
	fprintf(stderr, "\r\033[K");
	fflush(stderr);
}
