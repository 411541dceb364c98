// BWindow's pulses: the rate, the timer thread behind it, and handing each
// B_PULSE to the views that asked for it.
#include <Window.h>

#include <algorithm>
#include <vector>

#include <View.h>

#include "PulseThread.h"

void BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate.store(rate < 0 ? 0 : rate);
	if (fPulseThread != NULL)
		fPulseThread->SetRate(fPulseRate.load());
}

void BWindow::StartPulses()
{
	if (fPulseThread == NULL)
		fPulseThread = new platform::PulseThread(this, fPulseRate.load());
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
	if (fPulseThread != NULL)
		fPulseThread->Handled();
	// The timer may have posted this pulse just before the rate went to
	// zero; once SetPulseRate(0) has returned, no view gets another one.
	if (fPulseRate.load() <= 0)
		return;
	PulseTree(fTopView);
}
