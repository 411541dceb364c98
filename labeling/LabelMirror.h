// Showing labels where other programs look: the label's emblem in the
// files' GVfs metadata for the GTK file managers, and the label's name in
// "user.xdg.tags" for Dolphin and Baloo. The engine tells the mirror of each
// file it is done with and, at the end of the run, lets it finish; nothing
// here writes to standard output, so the engine's trace stays as it was.
//
// Order, because file managers redraw a file when it changes but not when
// only its GVfs metadata does: a file's emblem is set first (started while
// the engine goes on with the next files), and only once it is settled are
// the file's tags written, so each file's last change comes after its emblem
// and the file manager that sees it reads the new emblem. A file waits for
// its emblem in the mirror's hands; at most EmblemBatch::kMaxPending do, so
// the mirror's memory does not grow with the run.
//
// Without a metadata service (no D-Bus session bus, no GVfs) the emblems are
// skipped with one line on standard error per run, and each file's tags are
// written as soon as the engine is done with it, from what the engine's
// listing of its attributes already says.
//
// Threads: a mirror belongs to the thread running the engine.
#pragma once

#include <Node.h>

#include <memory>
#include <string>
#include <unordered_map>

class AttrPresence;
class BMessage;
class EmblemBatch;

class LabelMirror {
public:
	// For a run giving every file `label`, or taking labels off when
	// `label` is NULL. `settings` names the slots, for the emblem's colour.
	LabelMirror(const char* label, const BMessage* settings);
	~LabelMirror();

	// The engine is done with this file (the node the run opened for it,
	// and what its listing says of its attributes, with the engine's own
	// changes).
	void FileDone(BNode& node, const AttrPresence& presence);
	// Waits for the emblems still under way and writes those files' tags.
	void Finish();

	// On by default; benchmarks turn it off to compare with the engine alone.
	static void SetEnabled(bool enabled);
	static bool Enabled();

private:
	bool MirrorTags(BNode& node, const AttrPresence& presence);
	void EmblemDone(uint64 file, bool changed);

	bool fActive;
	bool fRemoving;
	int fSlot;             // 0 when no slot carries the label's name
	std::string fTag;      // the tag that stands for the label, empty if none
	// The files whose emblem is under way, by the number the mirror gave them.
	std::unordered_map<uint64, BNode> fWaiting;
	uint64 fNextFile;
	std::unique_ptr<EmblemBatch> fEmblems;
	bool fThemeChecked;
};

// The slot whose name equals `name` (the highest, as for the colour), or 0.
int label_slot_for_name(const BMessage* settings, const char* name);

// Puts the emblems into the user's own hicolor theme ($XDG_DATA_HOME/icons)
// when no icon theme folder of the data directories has them, so file
// managers find them also when the program was not installed.
void install_user_emblems_if_missing();
