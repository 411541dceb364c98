// Menu item with a small colour-mapped icon before its text.
#include "IconMenuItem.h"

#include <cstdlib>

#include <Bitmap.h>
#include <Menu.h>
#include <Node.h>
#include <TypeConstants.h>

namespace {

const char* kMiniIconAttribute = "BEOS:M:STD_ICON";
const type_code kMiniIconType = 'MICN';
const uint32 kMiniIconBytes = 16 * 16;

}  // namespace

IconMenuItem::IconMenuItem(const char* label, BMessage* message, char shortcut,
	uint32 modifiers, BNode* node)
	:
	BMenuItem(label, message, shortcut, modifiers),
	fBitmap(NULL)
{
	if (node == NULL)
		return;

	attr_info info;
	if (node->GetAttrInfo(kMiniIconAttribute, &info) != B_OK
		|| info.type != kMiniIconType)
		return;

	// A mini icon is 256 bytes. A shorter value would make MakeBitmap read
	// past the buffer, so it gives no icon at all rather than a guess.
	if (info.size < (off_t)kMiniIconBytes)
		return;

	char* buffer = (char*)malloc(info.size);
	if (buffer == NULL)
		return;
	ssize_t bytesRead = node->ReadAttr(kMiniIconAttribute, kMiniIconType, 0,
		buffer, info.size);
	// The value may have changed between the two calls; only a complete
	// read of at least a whole icon is used.
	if (bytesRead == (ssize_t)info.size && bytesRead >= (ssize_t)kMiniIconBytes)
		MakeBitmap(buffer, (uint32)bytesRead);
	free(buffer);
}

IconMenuItem::IconMenuItem(const char* label, BMessage* message, char shortcut,
	uint32 modifiers, const BBitmap* bitmap)
	:
	BMenuItem(label, message, shortcut, modifiers),
	fBitmap(NULL)
{
	if (bitmap == NULL)
		return;

	fBitmap = new BBitmap(bitmap->Bounds(), B_CMAP8, false, false);
	if (fBitmap->InitCheck() != B_OK) {
		delete fBitmap;
		fBitmap = NULL;
		return;
	}
	fBitmap->SetBits(bitmap->Bits(), bitmap->BitsLength(), 0,
		bitmap->ColorSpace());
}

IconMenuItem::IconMenuItem(const char* label, BMessage* message, char shortcut,
	uint32 modifiers, const char* bits)
	:
	BMenuItem(label, message, shortcut, modifiers),
	fBitmap(NULL)
{
	if (bits != NULL)
		MakeBitmap(bits, kMiniIconBytes);
}

IconMenuItem::~IconMenuItem()
{
	delete fBitmap;
}

void
IconMenuItem::MakeBitmap(const char* bits, uint32 length)
{
	delete fBitmap;
	fBitmap = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8, false, false);
	if (fBitmap->InitCheck() != B_OK) {
		delete fBitmap;
		fBitmap = NULL;
		return;
	}
	fBitmap->SetBits(bits, kMiniIconBytes, 0, B_CMAP8);
}

void
IconMenuItem::DrawContent()
{
	BMenu* menu = Menu();
	if (menu == NULL)
		return;

	// Transparent icon pixels must leave the item's background alone. The
	// mode stays for the text, which draws the same either way.
	menu->SetDrawingMode(B_OP_OVER);
	BPoint location = ContentLocation();
	if (fBitmap != NULL)
		menu->DrawBitmap(fBitmap, BPoint(location.x - 10, location.y));

	float width;
	float height;
	GetContentSize(&width, &height);
	menu->DrawString(Label(), BPoint(location.x + 10, location.y + height - 3));
}

void
IconMenuItem::Highlight(bool on)
{
	BMenuItem::Highlight(on);
}
