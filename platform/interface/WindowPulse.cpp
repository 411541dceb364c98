// BWindow's pulses: the rate, the timer thread behind it, and handing each
// B_PULSE to the views that asked for it. The timer runs only while it has
// work: the window has been shown, the rate is above zero and at least one
// attached view has B_PULSE_NEEDED (most windows have none, and a thread
// per window would be made and joined for nothing).
#include <Window.h>

#include <algorithm>
#include <vector>

#include <View.h>

#include "PulseThread.h"

void BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate.store(rate < 0 ? 0 : rate);
	UpdatePulses();
}

void BWindow::PulseViewsChanged(int32 delta)
{
	fPulseViews += delta;
	UpdatePulses();
}

void BWindow::UpdatePulses()
{
	bigtime_t rate = fPulseRate.load();
	bool wanted = fEverShown && rate > 0 && fPulseViews > 0;
	if (wanted && fPulseThread == NULL) {
		fPulseThread = new platform::PulseThread(this, rate, &fPulsePending);
	} else if (!wanted && fPulseThread != NULL) {
		// The timer never waits on the window (posting does not block), so
		// joining it here, with the window lock held, is quick.
		delete fPulseThread;
		fPulseThread = NULL;
	} else if (fPulseThread != NULL) {
		fPulseThread->SetRate(rate);
	}
}

void BWindow::PulseTree(BView* view)
{
	if (view->fFlags & B_PULSE_NEEDED)
		view->Pulse();
	// Pulse may add or remove children; walk a copy.
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children)
		if (std::find(view->fChildren.begin(), view->fChildren.end(), child) != view->fChildren.end())
			PulseTree(child);
}

void BWindow::HandlePulse()
{
	fPulsePending.store(false);
	// The timer may have posted this pulse just before the rate went to
	// zero; once SetPulseRate(0) has returned, no view gets another one.
	if (fPulseRate.load() <= 0)
		return;
	PulseTree(fTopView);
}
