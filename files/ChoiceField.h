// ChoiceField: a label and a field showing the current choice; a click
// opens a pop-up menu of the choices under the field, and picking one
// makes it current and sends its message (with "index" added) to the
// window.
//
// Threads: a view; the window's thread. The menu opens asynchronously, so
// the window keeps running while it is open; the menu's thread only posts
// the chosen item's message back to the window.
#pragma once

#include <string>
#include <vector>

#include <Control.h>
#include <Message.h>

class ChoiceField : public BControl {
public:
	// `divider` is where the field starts, in the view's coordinates.
	ChoiceField(BRect frame, const char* name, const char* label, float divider,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
	virtual ~ChoiceField();

	// Adds a choice; its message is sent when it is picked.
	void AddChoice(const char* text, const BMessage& message);
	void RemoveChoices();
	int32 CountChoices() const { return (int32)fChoices.size(); }
	const char* ChoiceText(int32 index) const;
	const BMessage* ChoiceMessage(int32 index) const;
	// Makes a choice current without sending anything.
	void SetCurrent(int32 index);
	int32 Current() const { return fCurrent; }
	// The field's frame in the view's coordinates.
	BRect FieldFrame() const;

	// The menu's pick comes back as this message (private).
	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

private:
	void OpenMenu();

	struct Choice {
		std::string text;
		BMessage message;
	};
	std::vector<Choice> fChoices;
	int32 fCurrent;
	float fDivider;
};
