// ScanProgress: a sunken bar filled to the share of a walk that is done.
//
// Threads: a view; the window's thread.
#pragma once

#include <View.h>

class ScanProgress : public BView {
public:
	ScanProgress(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);

	// `done` of `total`; a total of 0 shows an empty bar.
	void SetProgress(int64 done, int64 total);
	float Fraction() const { return fFraction; }

	void Draw(BRect updateRect) override;

private:
	float fFraction;
};
