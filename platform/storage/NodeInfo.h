// BNodeInfo: a node's file type, preferred application and icons, kept in
// the node's attributes "BEOS:TYPE", "BEOS:PREF_APP", "BEOS:L:STD_ICON"
// ('ICON', 1024 bytes) and "BEOS:M:STD_ICON" ('MICN', 256 bytes).
#pragma once

#include <Mime.h>

#include <sys/types.h>

class BBitmap;
class BNode;
struct entry_ref;
struct stat;

class BNodeInfo {
public:
	BNodeInfo();
	// The node must stay alive while the info is used.
	BNodeInfo(BNode* node);
	~BNodeInfo();

	status_t SetTo(BNode* node);
	status_t InitCheck() const { return fStatus; }

	// The type from "BEOS:TYPE"; without one, the folder and link types, or
	// what the system's shared MIME data gives the node's name.
	// B_ENTRY_NOT_FOUND when nothing names a type. `type` holds
	// B_MIME_TYPE_LENGTH bytes.
	status_t GetType(char* type) const;
	// The part of GetType after "BEOS:TYPE" turned out absent: the type of
	// a node at `path` of `mode` (an lstat's st_mode) that names none.
	static status_t GetTypeWithoutAttribute(const char* path, mode_t mode, char* type);
	// NULL removes the type.
	status_t SetType(const char* type);
	status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
	status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);

	// The node's own icon. B_ENTRY_NOT_FOUND without one; B_BAD_DATA when
	// the attribute does not hold a whole icon. Bitmaps are B_CMAP8 of
	// exactly the icon's size. SetIcon(NULL) removes the icon.
	status_t GetIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
	status_t SetIcon(const BBitmap* icon, icon_size size = B_LARGE_ICON);

	// The icon shown for the node: its own, else its type's, its
	// supertype's, its preferred application's for its type, and at last
	// the platform's generic icon for a document, folder, executable or
	// link, so every node gets one.
	status_t GetTrackerIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
	static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
		icon_size size = B_LARGE_ICON);

	// The two halves of GetTrackerIcon after the node's own icon, for a
	// caller that remembers their answers across files of one kind:
	// GetTypeTrackerIcon asks the type (NULL: the node has none), its
	// supertype, `preferredApp` (the node's own choice, NULL without one)
	// and the type's preferred application, B_ENTRY_NOT_FOUND when none has
	// the icon; GetGenericIcon gives the platform's icon for a node of
	// `mode` (an lstat's st_mode). GetStat is the node's lstat those use.
	static status_t GetTypeTrackerIcon(const char* type, const char* preferredApp,
		BBitmap* icon, icon_size size);
	static status_t GetGenericIcon(mode_t mode, BBitmap* icon, icon_size size);
	status_t GetStat(struct stat* st) const;

private:
	BNode* fNode;
	status_t fStatus;
};
