// MyGetTrackerIcon: the chain of sources for a file's look-alike icon, from
// its preferred application down to the platform's own choice.
#include "IconLookup.h"

#include "ErrorCheck.h"

#include <Bitmap.h>
#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>

#include <GenericIcons.h>
#include <TypeDatabase.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// The chain's trace line, unless the caller asked for a quiet lookup.
__attribute__((format(printf, 2, 3))) void
say(bool quiet, const char* format, ...)
{
	if (quiet)
		return;
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
}

// What the platform's own choice gives a file that has no icon of its own:
// its type's or supertype's icon, its applications' icon for its type, else
// the generic icon of its kind. One size at a time, as the platform asks.
status_t
icon_without_own(BNode& node, BNodeInfo& nodeInfo, const char* type, BBitmap* icon,
	icon_size size)
{
	if (type[0] != '\0') {
		BMimeType mime(type);
		if (mime.GetIcon(icon, size) == B_OK)
			return B_OK;
		BMimeType supertype;
		if (mime.GetSupertype(&supertype) == B_OK && supertype.GetIcon(icon, size) == B_OK)
			return B_OK;
		char signature[B_MIME_TYPE_LENGTH];
		if (nodeInfo.GetPreferredApp(signature) == B_OK
			&& BMimeType(signature).GetIconForType(type, icon, size) == B_OK)
			return B_OK;
		if (mime.GetPreferredApp(signature) == B_OK
			&& BMimeType(signature).GetIconForType(type, icon, size) == B_OK)
			return B_OK;
	}
	struct stat st;
	status_t status = node.GetStat(&st);
	if (status != B_OK)
		return status;
	platform::GenericIcon kind = platform::GenericIcon::kDocument;
	if (S_ISDIR(st.st_mode))
		kind = platform::GenericIcon::kFolder;
	else if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
		kind = platform::GenericIcon::kExecutable;
	const uint8* bits = platform::GenericIcons::Bits(kind, size);
	int32 length = size == B_LARGE_ICON ? 1024 : 256;
	if (bits == nullptr || icon->BitsLength() != length)
		return B_BAD_VALUE;
	memcpy(icon->Bits(), bits, (size_t)length);
	return B_OK;
}

// One source's pair of icons. The mini icon is asked for only when the
// large one came; `miniStatus` keeps the last mini request's status for
// the final diagnostic.
template <typename Getter>
bool
both_icons(Getter get, BBitmap* large, BBitmap* mini, status_t* miniStatus)
{
	if (get(large, B_LARGE_ICON) != B_OK)
		return false;
	*miniStatus = get(mini, B_MINI_ICON);
	return *miniStatus == B_OK;
}

}  // namespace

static status_t run_icon_chain(const entry_ref* ref, BNode* quietNode, BNodeInfo& nodeInfo,
	BBitmap* large, BBitmap* mini, bool* platformChoice);

namespace {
// The outermost run of this thread owns the cache scope.
thread_local int tRuns = 0;
thread_local platform::TypeDatabase::ReadCache* tTypeReads = nullptr;
}  // namespace

IconLookupRun::IconLookupRun()
{
	if (tRuns++ == 0)
		tTypeReads = new platform::TypeDatabase::ReadCache;
}

IconLookupRun::~IconLookupRun()
{
	if (--tRuns == 0) {
		delete tTypeReads;
		tTypeReads = nullptr;
	}
}

status_t
MyGetTrackerIcon(entry_ref* ref, BBitmap* large, BBitmap* mini)
{
	// Without a caller's bitmap the status must still say whether both
	// icons were found, so a scratch one of the right kind takes its place.
	std::unique_ptr<BBitmap> scratchLarge;
	std::unique_ptr<BBitmap> scratchMini;
	if (large == nullptr) {
		scratchLarge = std::make_unique<BBitmap>(BRect(0, 0, 31, 31), B_CMAP8);
		large = scratchLarge.get();
	}
	if (mini == nullptr) {
		scratchMini = std::make_unique<BBitmap>(BRect(0, 0, 15, 15), B_CMAP8);
		mini = scratchMini.get();
	}

	BEntry entry(ref, true);
	BNode node(&entry);
	BNodeInfo nodeInfo(&node);
	return icon_lookup_on_node(ref, nodeInfo, large, mini);
}

status_t
icon_lookup_on_node(const entry_ref* ref, BNodeInfo& nodeInfo, BBitmap* large, BBitmap* mini,
	bool* platformChoice)
{
	return run_icon_chain(ref, nullptr, nodeInfo, large, mini, platformChoice);
}

status_t
labelling_base_icons(BNode& node, BNodeInfo& nodeInfo, BBitmap* large, BBitmap* mini)
{
	return run_icon_chain(nullptr, &node, nodeInfo, large, mini, nullptr);
}

// The chain itself. With `quietNode` set nothing is printed and the last
// step ignores the file's own icons, on that node.
static status_t
run_icon_chain(const entry_ref* ref, BNode* quietNode, BNodeInfo& nodeInfo, BBitmap* large,
	BBitmap* mini, bool* platformChoice)
{
	const bool quiet = quietNode != nullptr;
	if (platformChoice != nullptr)
		*platformChoice = false;
	char type[B_MIME_TYPE_LENGTH];
	if (nodeInfo.GetType(type) != B_OK)
		type[0] = '\0';
	say(quiet, "File: %s (%s)\n", ref != nullptr && ref->name != nullptr ? ref->name : "", type);

	char supertype[B_MIME_TYPE_LENGTH];
	const char* slash = strchr(type, '/');
	if (slash != nullptr) {
		size_t length = (size_t)(slash - type);
		memcpy(supertype, type, length);
		supertype[length] = '\0';
	} else {
		supertype[0] = '\0';
	}

	status_t miniStatus = B_OK;
	char signature[B_MIME_TYPE_LENGTH];

	// 1. The file's own preferred application and its icon for this type.
	if (nodeInfo.GetPreferredApp(signature, B_OPEN) != B_OK) {
		say(quiet, "NO ICON: Node has no PrefApp.\n");
	} else {
		BMimeType app(signature);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, &miniStatus)) {
			say(quiet, "GOT ICON: from Node's Pref_app (%s)**\n", signature);
			return B_OK;
		}
		say(quiet, "NO ICON: Node->PrefApp has no icon.\n");
	}

	// 2. The file type itself.
	{
		BMimeType fileType(type);
		auto get = [&](BBitmap* icon, icon_size size) { return fileType.GetIcon(icon, size); };
		if (both_icons(get, large, mini, &miniStatus)) {
			say(quiet, "GOT ICON: from filetype\n");
			return B_OK;
		}
		say(quiet, "NO ICON: Filetype (%s) has no icon.\n", type);
	}

	// 3. The type's preferred application.
	{
		BMimeType fileType(type);
		if (fileType.GetPreferredApp(signature, B_OPEN) != B_OK) {
			say(quiet, "NO ICON: Filetype has no Pref_App.\n");
		} else {
			BMimeType app(signature);
			auto get = [&](BBitmap* icon, icon_size size) {
				return app.GetIconForType(type, icon, size);
			};
			if (both_icons(get, large, mini, &miniStatus)) {
				say(quiet, "GOT ICON: from Filetype's Pref.App. (%s)\n", signature);
				return B_OK;
			}
			say(quiet, "NO ICON: Filetype's Pref_App (%s) has no icon.\n", signature);
		}
	}

	// 4. The supertype.
	BMimeType super(supertype);
	{
		auto get = [&](BBitmap* icon, icon_size size) { return super.GetIcon(icon, size); };
		if (both_icons(get, large, mini, &miniStatus)) {
			say(quiet, "GOT ICON: Icon from Supertype (%s).\n", supertype);
			return B_OK;
		}
		say(quiet, "NO ICON: Supertype (%s) does not specify an icon.\n", supertype);
	}

	// 5. The supertype's preferred application, asked for the full type.
	if (super.GetPreferredApp(signature, B_OPEN) != B_OK) {
		say(quiet, "NO ICON: Supertype (%s) does not have a Pref_App.\n", supertype);
	} else {
		BMimeType app(signature);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, &miniStatus)) {
			say(quiet, "GOT ICON: from Supertype's Pref_App (%s).\n", signature);
			return B_OK;
		}
		say(quiet, "NO ICON: Supertype (%s)'s Pref_App (%s) does not specify an icon.\n", supertype,
			signature);
	}

	// 6. The platform's choice, the only step that may give the file's own
	// icon.
	if (quiet) {
		if (icon_without_own(*quietNode, nodeInfo, type, large, B_LARGE_ICON) != B_OK
			|| icon_without_own(*quietNode, nodeInfo, type, mini, B_MINI_ICON) != B_OK)
			return B_ERROR;
		return B_OK;
	}
	if (platformChoice != nullptr)
		*platformChoice = true;
	status_t largeStatus = nodeInfo.GetTrackerIcon(large, B_LARGE_ICON);
	if (largeStatus == B_OK) {
		miniStatus = nodeInfo.GetTrackerIcon(mini, B_MINI_ICON);
		if (miniStatus == B_OK) {
			say(quiet, "GOT ICON: GetTrackerIcon()\n");
			return B_OK;
		}
	}
	say(quiet, "NO ICON: GetTrackerIcon()\n");
	error_check("Large: ", largeStatus);
	error_check("Mini: ", miniStatus);
	return B_ERROR;
}
