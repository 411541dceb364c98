// A menu item with a 16×16 colour-mapped icon to the left of its text. The
// icon comes from a bitmap, a file's mini icon attribute or raw icon data;
// every form copies, so the item never points at the caller's pixels.
#pragma once

#include <MenuItem.h>

class BBitmap;
class BMessage;
class BNode;

class IconMenuItem : public BMenuItem {
public:
	IconMenuItem(const char* label, BMessage* message, char shortcut,
		uint32 modifiers, BNode* node);
	IconMenuItem(const char* label, BMessage* message, char shortcut,
		uint32 modifiers, const BBitmap* bitmap);
	IconMenuItem(const char* label, BMessage* message, char shortcut,
		uint32 modifiers, const char* bits);
	virtual ~IconMenuItem();

	virtual void DrawContent();
	virtual void Highlight(bool on);

	// Makes the item's icon from 16 rows of 16 colour indexes.
	void MakeBitmap(const char* bits, uint32 length);

	// The item's own icon, or NULL.
	const BBitmap* Icon() const { return fBitmap; }

private:
	BBitmap* fBitmap;
};
