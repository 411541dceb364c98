// Calls of a library loaded on first use (GIO and GLib for the emblems,
// libpng for their icons, libxml2 for Thunar's actions, libdecor for
// client-side decorations): the library opened with dlopen, each call
// looked up by name into its slot of the caller's table, the first reason
// anything failed kept in words, and the table loaded once per process.
//
// A library that lacks a call stays loaded, as does one that was loaded:
// unloading one that has run its initialisers (GLib's type system, its
// threads) is not safe, and ThreadSanitizer ends a process that unloads a
// library its suppressions name.
//
// Threads: a LibraryCalls is used by the one thread that loads; CallsOnce
// may be asked from any thread (std::call_once) and its table is never
// written after that.
#pragma once

#include <mutex>
#include <string>

namespace platform {

class LibraryCalls {
public:
	// `what` names the library in the reason ("GIO", "libpng"); `flags` are
	// dlopen's (RTLD_NOW, with RTLD_LOCAL or RTLD_GLOBAL).
	LibraryCalls(const char* file, const char* what, int flags);

	template<typename Call>
	void Find(const char* name, Call* slot)
	{
		*slot = reinterpret_cast<Call>(Symbol(name));
	}
	// NULL when the library did not load or lacks `name`.
	void* Symbol(const char* name);
	// The library loaded and every call was found; otherwise false, and
	// `why` (when given) says the first reason.
	bool Done(std::string* why) const;

private:
	std::string fFile;
	void* fLibrary;
	std::string fWhy;
};

// A table of calls loaded at its first use, by `load` (which fills the
// table and says whether every call was found, and why not).
template<typename Table>
class CallsOnce {
public:
	using Loader = bool (*)(Table* table, std::string* why);

	// NULL when the table could not be loaded; `why` then says why.
	const Table* Get(Loader load, std::string* why)
	{
		std::call_once(fOnce, [&] { fLoaded = load(&fTable, &fWhy); });
		if (!fLoaded && why != nullptr)
			*why = fWhy;
		return fLoaded ? &fTable : nullptr;
	}

private:
	std::once_flag fOnce;
	Table fTable{};
	bool fLoaded = false;
	std::string fWhy;
};

}  // namespace platform
