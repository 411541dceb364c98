// Telling the icons labelling wrote apart from a user's own icons on a
// labelled file that has no backup of them. Labelling writes the icon a
// file would show without one of its own, tinted toward a label colour
// (again and again when each relabelling starts from the platform's choice,
// which is then the last tint); anything else is the user's and must stay.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

#include <cstddef>

class AttrPresence;
class BBitmap;
class BNode;
class BNodeInfo;

// How many tints over one another are recognised: a file whose type offers
// no icon and that was relabelled with tinting more often than this keeps
// its last tint when the label is removed.
inline constexpr int kRecognisedTintDepth = 3;

// True when `icon` is `base` tinted toward label colours one to
// kRecognisedTintDepth times; both are `length` bytes of B_CMAP8 icon.
bool is_labelling_tint(const uint8* base, const uint8* icon, size_t length);

enum class OwnIcon {
	kAbsent,	// no such attribute
	kTint,		// a tint labelling wrote
	kUsers,		// anything else: the user's own
};

// The icons labelling starts from for one file, looked up quietly the first
// time they are asked for, or given by the caller that has them already
// (the lookup's own result). Owned by the caller, for one file.
class BaseIcons {
public:
	BaseIcons(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence);
	~BaseIcons();
	// The lookup's result, when it did not come from the platform's choice.
	void Adopt(const BBitmap* large, const BBitmap* mini);
	// NULL when no icon could be found.
	const uint8* Bits(icon_size size);

private:
	BNode& fNode;
	BNodeInfo& fNodeInfo;
	const AttrPresence& fPresence;
	BBitmap* fLarge;
	BBitmap* fMini;
	bool fLooked;
	bool fFound;
};

// An own icon already read whole (`length` bytes, exactly its attribute's
// value) judged against the icons labelling starts from.
OwnIcon classify_icon(const uint8* icon, size_t length, icon_size size, BaseIcons& base);

// The file's own large or mini icon judged against the icons labelling
// starts from; not read when `presence` says the file has none.
OwnIcon classify_own_icon(BNode& node, const AttrPresence& presence, icon_size size,
	BaseIcons& base);
