// BMenuItem: one entry of a menu, with a label, a message, a shortcut, and
// marked and enabled states. The menu lays items out and asks each to draw;
// an item draws its background and mark in Draw and its content (the
// label) in DrawContent, which subclasses override to draw icons and the
// like, sized by GetContentSize.
//
// BSeparatorItem: a line between groups of items; it cannot be chosen.
//
// Threads: an item belongs to its menu and is used by the thread that owns
// the menu (the menu window's thread while a menu is open).
#pragma once

#include <string>

#include <Invoker.h>
#include <Point.h>
#include <Rect.h>

class BMenu;
class BMessage;

class BMenuItem : public BInvoker {
public:
	// Takes ownership of `message` (may be NULL). A NULL label is kept as
	// such: Label() returns NULL and nothing is drawn for the text.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	const char* Label() const { return fHasLabel ? fLabel.c_str() : NULL; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	// In a radio-mode menu marking an item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = NULL) const;

	// The menu the item is in, or NULL.
	BMenu* Menu() const { return fMenu; }
	// Items here have no submenus; kept for callers that ask.
	BMenu* Submenu() const { return NULL; }
	// The item's rectangle in the menu's coordinates (invalid until the menu
	// has laid its items out).
	BRect Frame() const { return fFrame; }
	bool IsSelected() const { return fSelected; }

	// The left-top corner of the item's content area, in the menu's
	// coordinates: the item's frame moved right past the margin where marks
	// are drawn and down by the top padding.
	BPoint ContentLocation() const;

	// Space between the frame and the content.
	static constexpr float kLeftMargin = 14.0f;
	static constexpr float kRightMargin = 20.0f;
	static constexpr float kTopPadding = 2.0f;
	static constexpr float kBottomPadding = 2.0f;

	// Overridden by separators: an item that can never be chosen.
	virtual bool IsSeparator() const { return false; }

protected:
	// The size of the content: the label's width and the height of a line
	// of the menu's font.
	virtual void GetContentSize(float* width, float* height);
	// Draws the label in the menu's high colour with its baseline one font
	// ascent below ContentLocation().
	virtual void DrawContent();
	// Background (highlighted or not), the mark, DrawContent, the shortcut.
	virtual void Draw();
	// Selects or deselects the item and has it drawn again.
	virtual void Highlight(bool on);

private:
	friend class BMenu;

	std::string fLabel;
	bool fHasLabel;
	char fShortcut;
	uint32 fModifiers;
	bool fMarked;
	bool fEnabled;
	bool fSelected;
	BMenu* fMenu;
	BRect fFrame;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();

	void SetEnabled(bool enabled) override;
	bool IsSeparator() const override { return true; }

protected:
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
	void DrawContent() override {}
};
