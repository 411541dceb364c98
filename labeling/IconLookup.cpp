// MyGetTrackerIcon: the chain of sources for a file's look-alike icon, from
// its preferred application down to the platform's own choice, and the
// memory of its answers that a labelling run keeps.
#include "IconLookup.h"

#include "AttrPresence.h"
#include "ErrorCheck.h"

#include <Bitmap.h>
#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>

#include <TypeDatabase.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTypeAttr = "BEOS:TYPE";
constexpr const char* kPreferredAppAttr = "BEOS:PREF_APP";
constexpr const char* kLargeIconAttr = "BEOS:L:STD_ICON";
constexpr const char* kMiniIconAttr = "BEOS:M:STD_ICON";

typedef std::vector<uint8> Bits;

__attribute__((format(printf, 2, 3))) void
append(std::string* trace, const char* format, ...)
{
	char line[4 * B_MIME_TYPE_LENGTH];
	va_list args;
	va_start(args, format);
	int length = vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	if (length < 0)
		return;
	if ((size_t)length < sizeof(line)) {
		trace->append(line, (size_t)length);
		return;
	}
	std::string longer((size_t)length + 1, '\0');
	va_start(args, format);
	vsnprintf(longer.data(), longer.size(), format, args);
	va_end(args);
	trace->append(longer.data(), (size_t)length);
}

Bits
bits_of(const BBitmap* bitmap)
{
	const uint8* bits = (const uint8*)bitmap->Bits();
	return Bits(bits, bits + bitmap->BitsLength());
}

void
set_bits(BBitmap* bitmap, const Bits& bits)
{
	size_t length = std::min(bits.size(), (size_t)bitmap->BitsLength());
	memcpy(bitmap->Bits(), bits.data(), length);
}

// What the steps before the last one left in the bitmaps: a request that
// succeeded wrote its icon, one that failed wrote nothing.
struct StepResult {
	status_t miniStatus = B_OK;
	bool largeSet = false;
	bool miniSet = false;
};

// One source's pair of icons. The mini icon is asked for only when the
// large one came; the result keeps the last mini request's status for the
// final diagnostic.
template <typename Getter>
bool
both_icons(Getter get, BBitmap* large, BBitmap* mini, StepResult* result)
{
	if (get(large, B_LARGE_ICON) != B_OK)
		return false;
	result->largeSet = true;
	result->miniStatus = get(mini, B_MINI_ICON);
	if (result->miniStatus != B_OK)
		return false;
	result->miniSet = true;
	return true;
}

// Steps 1 to 5: the sources named by the type and the preferred
// applications. Their trace lines go to `trace`; true when one gave both
// icons. `nodeApp` is the file's own preferred application, NULL without.
bool
type_steps(const char* type, const char* supertype, const char* nodeApp, BBitmap* large,
	BBitmap* mini, StepResult* result, std::string* trace)
{
	// 1. The file's own preferred application and its icon for this type.
	if (nodeApp == nullptr) {
		append(trace, "NO ICON: Node has no PrefApp.\n");
	} else {
		BMimeType app(nodeApp);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, result)) {
			append(trace, "GOT ICON: from Node's Pref_app (%s)**\n", nodeApp);
			return true;
		}
		append(trace, "NO ICON: Node->PrefApp has no icon.\n");
	}

	// 2. The file type itself.
	BMimeType fileType(type);
	{
		auto get = [&](BBitmap* icon, icon_size size) { return fileType.GetIcon(icon, size); };
		if (both_icons(get, large, mini, result)) {
			append(trace, "GOT ICON: from filetype\n");
			return true;
		}
		append(trace, "NO ICON: Filetype (%s) has no icon.\n", type);
	}

	// 3. The type's preferred application.
	char signature[B_MIME_TYPE_LENGTH];
	if (fileType.GetPreferredApp(signature, B_OPEN) != B_OK) {
		append(trace, "NO ICON: Filetype has no Pref_App.\n");
	} else {
		BMimeType app(signature);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, result)) {
			append(trace, "GOT ICON: from Filetype's Pref.App. (%s)\n", signature);
			return true;
		}
		append(trace, "NO ICON: Filetype's Pref_App (%s) has no icon.\n", signature);
	}

	// 4. The supertype.
	BMimeType super(supertype);
	{
		auto get = [&](BBitmap* icon, icon_size size) { return super.GetIcon(icon, size); };
		if (both_icons(get, large, mini, result)) {
			append(trace, "GOT ICON: Icon from Supertype (%s).\n", supertype);
			return true;
		}
		append(trace, "NO ICON: Supertype (%s) does not specify an icon.\n", supertype);
	}

	// 5. The supertype's preferred application, asked for the full type.
	if (super.GetPreferredApp(signature, B_OPEN) != B_OK) {
		append(trace, "NO ICON: Supertype (%s) does not have a Pref_App.\n", supertype);
	} else {
		BMimeType app(signature);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, result)) {
			append(trace, "GOT ICON: from Supertype's Pref_App (%s).\n", signature);
			return true;
		}
		append(trace, "NO ICON: Supertype (%s)'s Pref_App (%s) does not specify an icon.\n",
			supertype, signature);
	}
	return false;
}

// The platform's icon for a file without one of its own, one size: the
// type's sources, else the generic icon of the file's kind. The generic
// icons come in four kinds; the quiet lookup knows no link icon, as a
// followed node is never a link.
enum GenericKind { kDocument, kFolder, kExecutable, kLink, kKindCount };

GenericKind
generic_kind(mode_t mode, bool quiet)
{
	if (S_ISLNK(mode))
		return quiet ? kDocument : kLink;
	if (S_ISDIR(mode))
		return kFolder;
	if (S_ISREG(mode) && (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
		return kExecutable;
	return kDocument;
}

mode_t
mode_of_kind(GenericKind kind)
{
	switch (kind) {
		case kFolder: return S_IFDIR | 0755;
		case kExecutable: return S_IFREG | 0755;
		case kLink: return S_IFLNK | 0777;
		default: return S_IFREG | 0644;
	}
}

status_t
icon_without_own(const char* type, const char* nodeApp, GenericKind kind, BBitmap* icon,
	icon_size size)
{
	if (type[0] != '\0'
		&& BNodeInfo::GetTypeTrackerIcon(type, nodeApp, icon, size) == B_OK)
		return B_OK;
	return BNodeInfo::GetGenericIcon(mode_of_kind(kind), icon, size);
}

// What the chain gave for one type and preferred application: steps 1 to
// 5 in full, and the last step's answers without an own icon, per kind of
// file and size, once asked.
struct ChainAnswer {
	std::string trace;
	bool resolved = false;
	StepResult steps;
	Bits large;
	Bits mini;

	struct Fallback {
		bool asked = false;
		status_t status = B_ERROR;
		Bits bits;
	};
	Fallback fallback[kKindCount][2];  // [kind][0 large, 1 mini]
};

// A run's memory. Owned by the thread that opened the outermost
// IconLookupRun; no other thread sees it.
struct LookupMemo {
	platform::TypeDatabase::ReadCache typeReads;
	uint64 databaseChanges = platform::TypeDatabase::ChangeCount();
	std::unordered_map<std::string, ChainAnswer> answers;
};

// Distinct types and applications of one run are few; a run over very many
// only starts afresh.
constexpr size_t kMaxAnswers = 256;

thread_local LookupMemo* tMemo = nullptr;
thread_local int tRuns = 0;

// The chain's answer for the type and application, from the run's memory
// when there is one, else worked out for this call only (in `scratch`).
ChainAnswer&
chain_answer(const char* type, const char* nodeApp, ChainAnswer& scratch)
{
	std::string key;
	if (tMemo != nullptr) {
		uint64 changes = platform::TypeDatabase::ChangeCount();
		if (changes != tMemo->databaseChanges || tMemo->answers.size() >= kMaxAnswers) {
			tMemo->answers.clear();
			tMemo->databaseChanges = changes;
		}
		key.assign(type);
		key.push_back('\0');
		if (nodeApp != nullptr) {
			key.push_back('1');
			key.append(nodeApp);
		}
		auto found = tMemo->answers.find(key);
		if (found != tMemo->answers.end())
			return found->second;
	}
	ChainAnswer answer;
	char supertype[B_MIME_TYPE_LENGTH];
	const char* slash = strchr(type, '/');
	if (slash != nullptr) {
		size_t length = (size_t)(slash - type);
		memcpy(supertype, type, length);
		supertype[length] = '\0';
	} else {
		supertype[0] = '\0';
	}
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
	answer.resolved = type_steps(type, supertype, nodeApp, &large, &mini, &answer.steps,
		&answer.trace);
	answer.large = bits_of(&large);
	answer.mini = bits_of(&mini);
	if (tMemo == nullptr) {
		scratch = std::move(answer);
		return scratch;
	}
	return tMemo->answers.emplace(std::move(key), std::move(answer)).first->second;
}

// The last step's answer for a file without an own icon of this size.
status_t
fallback_icon(ChainAnswer& answer, const char* type, const char* nodeApp, GenericKind kind,
	BBitmap* icon, icon_size size)
{
	ChainAnswer::Fallback& fallback = answer.fallback[kind][size == B_LARGE_ICON ? 0 : 1];
	if (!fallback.asked) {
		fallback.asked = true;
		fallback.status = icon_without_own(type, nodeApp, kind, icon, size);
		fallback.bits = bits_of(icon);
		return fallback.status;
	}
	set_bits(icon, fallback.bits);
	return fallback.status;
}

// What the platform shows for the file at this size (GetTrackerIcon): its
// own icon when it has one, else the fallback.
status_t
tracker_icon(BNodeInfo& nodeInfo, const AttrPresence& presence, ChainAnswer& answer,
	const char* type, const char* nodeApp, GenericKind kind, BBitmap* icon, icon_size size,
	bool* own)
{
	*own = false;
	if (nodeInfo.InitCheck() != B_OK)
		return nodeInfo.InitCheck();
	if (presence.MayHave(size == B_LARGE_ICON ? kLargeIconAttr : kMiniIconAttr)) {
		status_t status = nodeInfo.GetIcon(icon, size);
		*own = status == B_OK;
		if (status == B_OK || status == B_BAD_VALUE)
			return status;
	}
	return fallback_icon(answer, type, nodeApp, kind, icon, size);
}

// The file's type and preferred application, from its attributes, or, for
// a file certainly without them, from its name and kind.
struct FileTypeInfo {
	char type[B_MIME_TYPE_LENGTH];
	char appBuffer[B_MIME_TYPE_LENGTH];
	const char* nodeApp = nullptr;
	mode_t mode = 0;

	FileTypeInfo(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence)
	{
		const bool open = nodeInfo.InitCheck() == B_OK;
		mode = open ? node.StatWhenSet().st_mode : 0;
		status_t status;
		if (open && !presence.MayHave(kTypeAttr))
			status = BNodeInfo::GetTypeWithoutAttribute(node.Path(), mode, type);
		else
			status = nodeInfo.GetType(type);
		if (status != B_OK)
			type[0] = '\0';
		if (presence.MayHave(kPreferredAppAttr)
			&& nodeInfo.GetPreferredApp(appBuffer, B_OPEN) == B_OK)
			nodeApp = appBuffer;
	}
};

// The chain itself. `quiet` prints nothing and lets the last step ignore
// the file's own icons.
status_t
run_icon_chain(const entry_ref* ref, BNode& node, BNodeInfo& nodeInfo,
	const AttrPresence& presence, bool quiet, BBitmap* large, BBitmap* mini, LookupOrigin* origin)
{
	if (origin != nullptr)
		*origin = LookupOrigin();
	const bool open = nodeInfo.InitCheck() == B_OK;
	FileTypeInfo info(node, nodeInfo, presence);
	const char* type = info.type;
	const char* nodeApp = info.nodeApp;
	const mode_t mode = info.mode;

	if (!quiet)
		printf("File: %s (%s)\n", ref != nullptr && ref->name != nullptr ? ref->name : "", type);

	ChainAnswer scratch;
	ChainAnswer& answer = chain_answer(type, nodeApp, scratch);
	if (!quiet)
		fputs(answer.trace.c_str(), stdout);
	status_t miniStatus = answer.steps.miniStatus;
	// What the steps wrote, as they wrote it: a source that gave the large
	// icon and not the mini leaves it behind for the next step to replace.
	if (answer.steps.largeSet)
		set_bits(large, answer.large);
	if (answer.steps.miniSet)
		set_bits(mini, answer.mini);
	if (answer.resolved)
		return B_OK;

	// 6. The platform's choice, the only step that may give the file's own
	// icon.
	if (quiet) {
		if (!open)
			return B_ERROR;
		GenericKind kind = generic_kind(mode, true);
		if (fallback_icon(answer, type, nodeApp, kind, large, B_LARGE_ICON) != B_OK
			|| fallback_icon(answer, type, nodeApp, kind, mini, B_MINI_ICON) != B_OK)
			return B_ERROR;
		return B_OK;
	}
	GenericKind kind = generic_kind(mode, false);
	bool ownLarge = false, ownMini = false;
	status_t largeStatus = tracker_icon(nodeInfo, presence, answer, type, nodeApp, kind, large,
		B_LARGE_ICON, &ownLarge);
	if (origin != nullptr) {
		origin->platformChoice = true;
		origin->ownLarge = ownLarge;
	}
	if (largeStatus == B_OK) {
		miniStatus = tracker_icon(nodeInfo, presence, answer, type, nodeApp, kind, mini,
			B_MINI_ICON, &ownMini);
		if (miniStatus == B_OK) {
			printf("GOT ICON: GetTrackerIcon()\n");
			return B_OK;
		}
	}
	printf("NO ICON: GetTrackerIcon()\n");
	error_check("Large: ", largeStatus);
	error_check("Mini: ", miniStatus);
	return B_ERROR;
}

}  // namespace

status_t
shown_icon(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence, BBitmap* icon,
	icon_size size)
{
	if (nodeInfo.InitCheck() != B_OK)
		return nodeInfo.InitCheck();
	if (icon == nullptr || (size != B_LARGE_ICON && size != B_MINI_ICON))
		return B_BAD_VALUE;
	// The platform reads the file's own icon before anything else.
	if (presence.MayHave(size == B_LARGE_ICON ? kLargeIconAttr : kMiniIconAttr)) {
		status_t status = nodeInfo.GetIcon(icon, size);
		if (status == B_OK || status == B_BAD_VALUE)
			return status;
	}
	FileTypeInfo info(node, nodeInfo, presence);
	// Outside a run there is nothing to remember, and the chain's first
	// steps are not wanted here.
	ChainAnswer scratch;
	ChainAnswer& answer = tMemo != nullptr ? chain_answer(info.type, info.nodeApp, scratch)
		: scratch;
	return fallback_icon(answer, info.type, info.nodeApp, generic_kind(info.mode, false), icon,
		size);
}

IconLookupRun::IconLookupRun()
{
	if (tRuns++ == 0)
		tMemo = new LookupMemo;
}

IconLookupRun::~IconLookupRun()
{
	if (--tRuns == 0) {
		delete tMemo;
		tMemo = nullptr;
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
	AttrPresence presence(node, geteuid());
	return icon_lookup_on_node(ref, node, nodeInfo, presence, large, mini);
}

status_t
icon_lookup_on_node(const entry_ref* ref, BNode& node, BNodeInfo& nodeInfo,
	const AttrPresence& presence, BBitmap* large, BBitmap* mini, LookupOrigin* origin)
{
	return run_icon_chain(ref, node, nodeInfo, presence, false, large, mini, origin);
}

status_t
labelling_base_icons(BNode& node, BNodeInfo& nodeInfo, const AttrPresence& presence,
	BBitmap* large, BBitmap* mini)
{
	return run_icon_chain(nullptr, node, nodeInfo, presence, true, large, mini, nullptr);
}
