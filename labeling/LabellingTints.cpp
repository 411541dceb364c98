// Recognising labelling's tints: the base icon tinted through every
// sequence of label colours up to the recognised depth.
#include "LabellingTints.h"

#include "AddLabel.h"
#include "AttrPresence.h"
#include "IconColoring.h"
#include "IconLookup.h"
#include "LabelPalette.h"

#include <Bitmap.h>
#include <Errors.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cstring>
#include <vector>

bool
is_labelling_tint(const uint8* base, const uint8* icon, size_t length)
{
	typedef std::vector<uint8> Bytes;
	std::vector<Bytes> level{Bytes(base, base + length)};
	for (int depth = 1; depth <= kRecognisedTintDepth; depth++) {
		std::vector<Bytes> next;
		for (const Bytes& from : level) {
			for (int slot = 1; slot <= kLabelSlotCount; slot++) {
				Bytes tinted = from;
				tint_icon_data(tinted.data(), (int)tinted.size(), label_slot_color(slot));
				if (memcmp(tinted.data(), icon, length) == 0)
					return true;
				next.push_back(std::move(tinted));
			}
		}
		// Tints of tints meet often: each distinct icon is tinted once.
		std::sort(next.begin(), next.end());
		next.erase(std::unique(next.begin(), next.end()), next.end());
		level.swap(next);
	}
	return false;
}

BaseIcons::BaseIcons(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence)
	: fNode(node), fNodeInfo(nodeInfo), fPresence(presence), fLarge(nullptr), fMini(nullptr), fLooked(false),
	  fFound(false)
{
}

BaseIcons::~BaseIcons()
{
	delete fLarge;
	delete fMini;
}

void
BaseIcons::Adopt(const BBitmap* large, const BBitmap* mini)
{
	if (fLarge == nullptr) {
		fLarge = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
		fMini = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
	}
	memcpy(fLarge->Bits(), large->Bits(), 1024);
	memcpy(fMini->Bits(), mini->Bits(), 256);
	fLooked = fFound = true;
}

const uint8*
BaseIcons::Bits(icon_size size)
{
	if (!fLooked) {
		fLooked = true;
		fLarge = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
		fMini = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
		fFound = labelling_base_icons(fNode, fNodeInfo, fPresence, fLarge, fMini) == B_OK;
	}
	if (!fFound)
		return nullptr;
	return (const uint8*)(size == B_LARGE_ICON ? fLarge : fMini)->Bits();
}

OwnIcon
classify_own_icon(BNode& node, const AttrPresence& presence, icon_size size, BaseIcons& base)
{
	const bool large = size == B_LARGE_ICON;
	const char* name = large ? LARGE_ICON_ATTR : MINI_ICON_ATTR;
	if (!presence.MayHave(name))
		return OwnIcon::kAbsent;
	const size_t length = large ? 1024 : 256;
	std::vector<uint8> icon(length + 1);
	ssize_t read = node.ReadAttr(name, large ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE, 0,
		icon.data(), icon.size());
	if (read == B_ENTRY_NOT_FOUND)
		return OwnIcon::kAbsent;
	// Unreadable: labelling never wrote it.
	if (read < 0)
		return OwnIcon::kUsers;
	return classify_icon(icon.data(), (size_t)read, size, base);
}

OwnIcon
classify_icon(const uint8* icon, size_t length, icon_size size, BaseIcons& base)
{
	// Of another size: labelling never wrote it.
	if (length != (size == B_LARGE_ICON ? 1024u : 256u))
		return OwnIcon::kUsers;
	const uint8* from = base.Bits(size);
	if (from == nullptr)
		return OwnIcon::kUsers;
	return is_labelling_tint(from, icon, length) ? OwnIcon::kTint : OwnIcon::kUsers;
}
