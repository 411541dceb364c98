// The emblems labelling sets in the files' GVfs metadata ("metadata::emblems",
// a list of icon names the GTK file managers draw over a file's icon), and
// the batch that sets them through GIO without waiting on each file.
//
// Threads: an EmblemBatch belongs to the thread that made it; GIO does the
// D-Bus calls on its own worker threads and hands each result back to this
// thread, which runs the callbacks only inside Add and Wait.
#pragma once

#include <functional>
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

	// Called on the batch's thread, inside Add or Wait, when a file's
	// emblems are settled: `changed` says whether they were changed.
	typedef std::function<void(bool changed)> Done;

	// Starts setting the emblem of `slot` (0: none of ours) on the file at
	// `path`, an absolute path with links resolved; `done` is called when
	// that is over, whether it worked or not. False, and `done` is never
	// called, when the batch is not available. At most kMaxPending files
	// are under way: beyond that Add first waits for one to be done, so
	// what the batch and its callers hold stays the same at any size of run.
	bool Add(const std::string& path, int slot, Done done);
	// Returns when every change started is done or has failed.
	void Wait();

	static constexpr int kMaxPending = 64;

	// What the batch keeps between the calls (Emblems.cpp).
	struct State;

private:
	std::unique_ptr<State> fState;
};
