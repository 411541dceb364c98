// The mirror of a labelling run: emblems through the GIO batch, tags through
// the storage kit's attribute calls.
#include "LabelMirror.h"

#include "AttrPresence.h"
#include "EmblemArt.h"
#include "Emblems.h"
#include "LabelPalette.h"
#include "XdgTags.h"

#include <Errors.h>
#include <TypeConstants.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

std::atomic<bool> gEnabled{true};

// The largest value Linux keeps in one attribute, and the storage kit's
// header on top: a read into this many bytes is never cut short.
constexpr size_t kLargestValue = 65536 + 16;

// The value of a string attribute; false when it is absent or unreadable
// (`*failed` tells the two apart). Trailing NULs, which some tools write,
// are not part of the text.
bool
read_text(const BNode& node, const AttrPresence& presence, const char* name, std::string* text,
	bool* failed)
{
	*failed = false;
	if (!presence.MayHave(name))
		return false;
	static thread_local std::vector<char> buffer(kLargestValue);
	ssize_t got = node.ReadAttr(name, B_STRING_TYPE, 0, buffer.data(), buffer.size());
	*failed = got < 0 && got != B_ENTRY_NOT_FOUND;
	if (got < 0)
		return false;
	size_t length = (size_t)got;
	while (length > 0 && buffer[length - 1] == '\0')
		length--;
	text->assign(buffer.data(), length);
	return true;
}

bool
write_bare_text(BNode& node, const char* name, const std::string& text)
{
	// Without a NUL, as the readers of the list expect it.
	return node.WriteAttr(name, B_STRING_TYPE, 0, text.data(), text.size()) >= 0;
}

bool
write_c_string(BNode& node, const char* name, const std::string& text)
{
	return node.WriteAttr(name, B_STRING_TYPE, 0, text.c_str(), text.size() + 1) >= 0;
}

bool
theme_has_emblems(const std::string& dataDir)
{
	struct stat st;
	std::string probe = dataDir + "/icons/hicolor/16x16/emblems/" + emblem_icon_name(1) + ".png";
	return stat(probe.c_str(), &st) == 0;
}

std::string
user_data_dir()
{
	const char* data = getenv("XDG_DATA_HOME");
	if (data != nullptr && data[0] == '/')
		return data;
	const char* home = getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return std::string(home) + "/.local/share";
	return std::string();
}

}  // namespace

int
label_slot_for_name(const BMessage* settings, const char* name)
{
	int found = 0;
	if (name == nullptr)
		return 0;
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		if (strcmp(label_slot_name(settings, slot), name) == 0)
			found = slot;
	}
	return found;
}

void
install_user_emblems_if_missing()
{
	std::string user = user_data_dir();
	if (user.empty() || theme_has_emblems(user))
		return;
	const char* dirs = getenv("XDG_DATA_DIRS");
	std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
	size_t begin = 0;
	while (begin <= list.size()) {
		size_t end = list.find(':', begin);
		if (end == std::string::npos)
			end = list.size();
		if (end > begin && theme_has_emblems(list.substr(begin, end - begin)))
			return;
		begin = end + 1;
	}
	// Icons are a help, not the label: a theme that can't be written leaves
	// the file managers showing no dot, and labelling goes on.
	write_emblem_theme(user + "/icons/hicolor");
}

void
LabelMirror::SetEnabled(bool enabled)
{
	gEnabled.store(enabled);
}

bool
LabelMirror::Enabled()
{
	return gEnabled.load();
}

LabelMirror::LabelMirror(const char* label, const BMessage* settings)
	: fActive(gEnabled.load()), fRemoving(label == nullptr), fSlot(0), fNextFile(0),
	  fThemeChecked(false)
{
	if (!fActive)
		return;
	if (!fRemoving) {
		fSlot = label_slot_for_name(settings, label);
		fTag = xdg_tag_for_label(label);
	}
}

LabelMirror::~LabelMirror()
{
	Finish();
}

void
LabelMirror::FileDone(BNode& node, const AttrPresence& presence)
{
	if (!fActive || node.InitCheck() != B_OK)
		return;
	// Looked for at the first file, so a run without files starts nothing.
	if (fEmblems == nullptr)
		fEmblems = std::make_unique<EmblemBatch>();
	if (fEmblems->Available()) {
		if (fSlot != 0 && !fThemeChecked) {
			fThemeChecked = true;
			install_user_emblems_if_missing();
		}
		uint64 file = fNextFile++;
		fWaiting.emplace(file, node);
		if (fEmblems->Add(node.Path(), fSlot,
				[this, file](bool changed) { EmblemDone(file, changed); }))
			return;
		fWaiting.erase(file);
	}
	// No emblem to wait for: the listing the engine made moments ago still
	// says which of the tag attributes the file lacks.
	MirrorTags(node, presence);
}

void
LabelMirror::EmblemDone(uint64 file, bool changed)
{
	auto waiting = fWaiting.find(file);
	if (waiting == fWaiting.end())
		return;
	BNode& node = waiting->second;
	// The emblem took its time: the tags are read afresh.
	bool wrote = MirrorTags(node, AttrPresence());
	if (!wrote && changed) {
		// Nothing else of the file changes after its emblem: give the
		// file manager a change to notice, one that alters nothing.
		mode_t mode;
		if (node.GetPermissions(&mode) == B_OK)
			node.SetPermissions(mode);
	}
	fWaiting.erase(waiting);
}

void
LabelMirror::Finish()
{
	if (!fActive)
		return;
	fActive = false;
	if (fEmblems == nullptr)
		return;
	fEmblems->Wait();
	// Without a desktop session there is nothing to tell: no file manager
	// could show the emblem. With one, a missing or refusing metadata
	// service is said once.
	if (!fEmblems->Available() && !fEmblems->WithoutSession()) {
		fprintf(stderr, "%s: file manager emblems skipped: %s\n", program_invocation_short_name,
			fEmblems->Reason().c_str());
	}
	fWaiting.clear();
	fEmblems.reset();
}

// The tag goes in after the record of it and comes out before it, so a run
// stopped in between never leaves a tag of ours that no record names.
bool
LabelMirror::MirrorTags(BNode& node, const AttrPresence& presence)
{
	bool failed;
	std::string owned;
	bool hasOwned = read_text(node, presence, XDG_TAG_OWNED_ATTR, &owned, &failed);
	if (failed)
		return false;
	std::string list;
	bool hasList = read_text(node, presence, XDG_TAGS_ATTR, &list, &failed);
	if (failed)
		return false;

	std::string others = hasOwned ? xdg_tags_without(list, owned) : list;
	std::string next = others;
	std::string nowOwned;
	if (!fRemoving && !fTag.empty() && !xdg_tags_contain(others, fTag)) {
		next = xdg_tags_with(others, fTag);
		nowOwned = fTag;
	}
	bool recordChanges = hasOwned != !nowOwned.empty() || owned != nowOwned;
	bool listChanges = next != list || (hasList && next.empty());

	bool wrote = false;
	if (recordChanges && !nowOwned.empty())
		wrote |= write_c_string(node, XDG_TAG_OWNED_ATTR, nowOwned);
	if (listChanges) {
		if (next.empty())
			wrote |= node.RemoveAttr(XDG_TAGS_ATTR) == B_OK;
		else
			wrote |= write_bare_text(node, XDG_TAGS_ATTR, next);
	}
	if (recordChanges && nowOwned.empty())
		wrote |= node.RemoveAttr(XDG_TAG_OWNED_ATTR) == B_OK;
	return wrote;
}
