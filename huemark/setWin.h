// The settings window: the seven label names, the "Tint Icons" and "Set
// Modified" options, and the About, Tracker and index actions. It loads the
// settings file when built, saves it on every option toggle and on closing,
// and closing it ends the program.
//
// Threads: the constructor runs on the application's thread before Show;
// everything else runs on the window's own thread, one message at a time,
// so the flags and views need no lock of their own.
#pragma once

#include <Window.h>

class BCheckBox;
class BTextControl;
class ColorBox;

class setWin : public BWindow {
public:
	setWin();
	virtual ~setWin();

	virtual void MessageReceived(BMessage* message);
	virtual void Quit();

	void Save();
	void error_check(const char* prefix, long status);

	void about();
	void CreateIndex();
	void ShowInTracker();

	// Non-owning views, slot 0 to 6, for whoever reads the window's state
	// while holding its lock.
	ColorBox* Swatch(int32 slot) const { return fSwatch[slot]; }
	BTextControl* NameField(int32 slot) const { return fName[slot]; }
	BCheckBox* ModifyBox() const { return fModifyBox; }
	BCheckBox* TintBox() const { return fTintBox; }
	bool DoModify() const { return fDoModify; }
	bool DoTint() const { return fDoTint; }

private:
	bool fDoModify;
	bool fDoTint;
	ColorBox* fSwatch[7];
	BTextControl* fName[7];
	BCheckBox* fModifyBox;
	BCheckBox* fTintBox;
};
