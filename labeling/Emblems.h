// The emblems labelling sets in the files' GVfs metadata ("metadata::emblems",
// a list of icon names the GTK file managers draw over a file's icon), and
// the batch that sets them through GIO without waiting on each file.
//
// Threads: an EmblemBatch belongs to the thread that made it; GIO does the
// D-Bus calls on its own worker threads and hands each result back to this
// thread, which runs the callbacks only inside Add and Wait.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Whether an emblem is one of ours ("emblem-huemark-…").
bool is_label_emblem(const std::string& emblem);

// The list `current` with our emblems taken out and, for a slot from 1 to
// 7, that slot's emblem appended; every other emblem keeps its place.
std::vector<std::string> emblems_for_slot(const std::vector<std::string>& current, int slot);

class EmblemBatch {
public:
	// Looks once whether files have GVfs metadata here: a D-Bus session
	// bus, and GIO's GVfs module answering for local files. Makes no
	// connection when there is no bus, so a headless run starts nothing.
	EmblemBatch();
	~EmblemBatch();

	// False, with the reason, when there is no metadata service or it
	// refused a change; every later Add is then ignored.
	bool Available() const;
	const std::string& Reason() const;
	// True when there is no desktop session at all (no session bus): then
	// no file manager could show an emblem, and a run says nothing of it.
	bool WithoutSession() const;

	// Starts setting the emblem of `slot` (0: none of ours) on the file at
	// `path`, an absolute path with links resolved. `index` names the file
	// in Changed.
	void Add(const std::string& path, int slot, size_t index);
	// Returns when every change started is done or has failed.
	void Wait();
	// Whether the emblems of file `index` were changed.
	bool Changed(size_t index) const;

	// What the batch keeps between the calls (Emblems.cpp).
	struct State;

private:
	std::unique_ptr<State> fState;
};
