// MyGetTrackerIcon: the chain of sources for a file's look-alike icon, from
// its preferred application down to the platform's own choice, and the
// memory of its answers that a labelling run keeps.
#include "IconLookup.h"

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

namespace {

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

void
append(std::string* trace, const char* format, ...) __attribute__((format(printf, 2, 3)));

void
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

std::vector<uint8>
bits_of(const BBitmap* bitmap)
{
	const uint8* bits = (const uint8*)bitmap->Bits();
	return std::vector<uint8>(bits, bits + bitmap->BitsLength());
}

void
set_bits(BBitmap* bitmap, const std::vector<uint8>& bits)
{
	size_t length = std::min(bits.size(), (size_t)bitmap->BitsLength());
	memcpy(bitmap->Bits(), bits.data(), length);
}

// Steps 1 to 5: the sources named by the type and the preferred
// applications. Their trace lines go to `trace`; true when one gave both
// icons. `nodeApp` is the file's own preferred application, NULL without.
bool
type_steps(const char* type, const char* supertype, const char* nodeApp, BBitmap* large,
	BBitmap* mini, status_t* miniStatus, std::string* trace)
{
	// 1. The file's own preferred application and its icon for this type.
	if (nodeApp == nullptr) {
		append(trace, "NO ICON: Node has no PrefApp.\n");
	} else {
		BMimeType app(nodeApp);
		auto get = [&](BBitmap* icon, icon_size size) {
			return app.GetIconForType(type, icon, size);
		};
		if (both_icons(get, large, mini, miniStatus)) {
			append(trace, "GOT ICON: from Node's Pref_app (%s)**\n", nodeApp);
			return true;
		}
		append(trace, "NO ICON: Node->PrefApp has no icon.\n");
	}

	// 2. The file type itself.
	BMimeType fileType(type);
	{
		auto get = [&](BBitmap* icon, icon_size size) { return fileType.GetIcon(icon, size); };
		if (both_icons(get, large, mini, miniStatus)) {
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
		if (both_icons(get, large, mini, miniStatus)) {
			append(trace, "GOT ICON: from Filetype's Pref.App. (%s)\n", signature);
			return true;
		}
		append(trace, "NO ICON: Filetype's Pref_App (%s) has no icon.\n", signature);
	}

	// 4. The supertype.
	BMimeType super(supertype);
	{
		auto get = [&](BBitmap* icon, icon_size size) { return super.GetIcon(icon, size); };
		if (both_icons(get, large, mini, miniStatus)) {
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
		if (both_icons(get, large, mini, miniStatus)) {
			append(trace, "GOT ICON: from Supertype's Pref_App (%s).\n", signature);
			return true;
		}
		append(trace, "NO ICON: Supertype (%s)'s Pref_App (%s) does not specify an icon.\n",
			supertype, signature);
	}
	return false;
}

// What steps 1 to 5 gave for one type and preferred application, and
// step 6's answers from the type, per icon size, once asked.
struct ChainAnswer {
	std::string trace;
	bool resolved = false;
	status_t miniStatus = B_OK;
	std::vector<uint8> large;
	std::vector<uint8> mini;

	struct TypeIcon {
		bool asked = false;
		status_t status = B_ERROR;
		std::vector<uint8> bits;
	};
	TypeIcon typeIcon[2];  // [0] large, [1] mini
};

// A run's memory. Owned by the thread that opened the outermost
// IconLookupRun; no other thread sees it.
struct LookupMemo {
	platform::TypeDatabase::ReadCache typeReads;
	std::unordered_map<std::string, ChainAnswer> answers;
};

thread_local LookupMemo* tMemo = nullptr;
thread_local int tRuns = 0;

// The file's look-alike from step 6 (GetTrackerIcon), with the type's
// share remembered in `answer`: the node's own icon and its kind are the
// file's and are read for each file. `mode` is the node's lstat mode, taken
// on first need.
class TrackerIconStep {
public:
	TrackerIconStep(BNodeInfo& nodeInfo, ChainAnswer& answer, const char* type,
		const char* nodeApp)
		: fNodeInfo(nodeInfo), fAnswer(answer), fType(type), fNodeApp(nodeApp)
	{
	}

	status_t Get(BBitmap* icon, icon_size size)
	{
		if (fNodeInfo.InitCheck() != B_OK)
			return fNodeInfo.InitCheck();
		status_t status = fNodeInfo.GetIcon(icon, size);
		if (status == B_OK || status == B_BAD_VALUE)
			return status;
		ChainAnswer::TypeIcon& typeIcon = fAnswer.typeIcon[size == B_LARGE_ICON ? 0 : 1];
		if (!typeIcon.asked) {
			typeIcon.status = BNodeInfo::GetTypeTrackerIcon(fType, fNodeApp, icon, size);
			if (typeIcon.status == B_OK)
				typeIcon.bits = bits_of(icon);
			typeIcon.asked = true;
		}
		if (typeIcon.status == B_OK) {
			set_bits(icon, typeIcon.bits);
			return B_OK;
		}
		if (!fStatTaken) {
			struct stat st;
			fStatStatus = fNodeInfo.GetStat(&st);
			fMode = st.st_mode;
			fStatTaken = true;
		}
		if (fStatStatus != B_OK)
			return fStatStatus;
		return BNodeInfo::GetGenericIcon(fMode, icon, size);
	}

private:
	BNodeInfo& fNodeInfo;
	ChainAnswer& fAnswer;
	const char* fType;
	const char* fNodeApp;
	bool fStatTaken = false;
	status_t fStatStatus = B_OK;
	mode_t fMode = 0;
};

}  // namespace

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
	return icon_lookup_on_node(ref, nodeInfo, large, mini);
}

status_t
icon_lookup_on_node(const entry_ref* ref, BNodeInfo& nodeInfo, BBitmap* large, BBitmap* mini)
{
	char type[B_MIME_TYPE_LENGTH];
	bool hasType = nodeInfo.GetType(type) == B_OK;
	if (!hasType)
		type[0] = '\0';
	printf("File: %s (%s)\n", ref != nullptr && ref->name != nullptr ? ref->name : "", type);

	char supertype[B_MIME_TYPE_LENGTH];
	const char* slash = strchr(type, '/');
	if (slash != nullptr) {
		size_t length = (size_t)(slash - type);
		memcpy(supertype, type, length);
		supertype[length] = '\0';
	} else {
		supertype[0] = '\0';
	}

	char nodeApp[B_MIME_TYPE_LENGTH];
	bool hasNodeApp = nodeInfo.GetPreferredApp(nodeApp, B_OPEN) == B_OK;

	// Steps 1 to 5, from memory when an earlier file of this run had the
	// same type and preferred application.
	ChainAnswer fresh;
	ChainAnswer* answer = &fresh;
	bool remembered = false;
	if (tMemo != nullptr) {
		std::string key = std::string(hasType ? "T" : "-") + type + '\0'
			+ (hasNodeApp ? std::string("A") + nodeApp : std::string("-"));
		auto found = tMemo->answers.find(key);
		remembered = found != tMemo->answers.end();
		answer = remembered ? &found->second : &tMemo->answers[key];
	}
	if (remembered) {
		set_bits(large, answer->large);
		set_bits(mini, answer->mini);
	} else {
		answer->resolved = type_steps(type, supertype, hasNodeApp ? nodeApp : nullptr, large,
			mini, &answer->miniStatus, &answer->trace);
		if (tMemo != nullptr) {
			answer->large = bits_of(large);
			answer->mini = bits_of(mini);
		}
	}
	fputs(answer->trace.c_str(), stdout);
	if (answer->resolved)
		return B_OK;
	status_t miniStatus = answer->miniStatus;

	// 6. The platform's choice, the only step that may give the file's own
	// icon.
	TrackerIconStep tracker(nodeInfo, *answer, hasType ? type : nullptr,
		hasNodeApp ? nodeApp : nullptr);
	auto trackerIcon = [&](BBitmap* icon, icon_size size) {
		return tMemo != nullptr ? tracker.Get(icon, size) : nodeInfo.GetTrackerIcon(icon, size);
	};
	status_t largeStatus = trackerIcon(large, B_LARGE_ICON);
	if (largeStatus == B_OK) {
		miniStatus = trackerIcon(mini, B_MINI_ICON);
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
