// Finding labelled files: through a volume's label index where it has one,
// by walking the directories otherwise, and live (find --watch) through
// the index's live queries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <SupportDefs.h>

// One place to search: a directory (or file) and the volume it is on. Only
// that volume is searched from it; volumes mounted below are roots of
// their own.
struct SearchRoot {
	std::string shown;     // the path as the user gave it (or the mount point)
	std::string real;      // the same, absolute and resolved
	int32 device = -1;
	bool indexed = false;  // the volume has the label index
};

// What the search looks for: every labelled file, or one label's files
// (`label` compared byte for byte).
struct LabelFilter {
	bool any = true;
	std::string label;
	bool Matches(const std::string& value) const { return any || value == label; }
};

// The roots for the paths given (every volume that takes attributes when
// none is), each followed by the volumes mounted below it. False, with
// `error`, for a path that does not exist.
bool search_roots(const std::vector<std::string>& paths, std::vector<SearchRoot>* roots,
	std::string* error);

// The predicate of the label index query for `filter`.
std::string label_predicate(const LabelFilter& filter);

// The path to show for `real` (an absolute path under root.real).
std::string shown_path(const SearchRoot& root, const std::string& real);

// Calls `found(shown path, label)` for every matching file under `root`.
// B_OK, or the status that stopped the search (a failed index query).
status_t search_root(const SearchRoot& root, const LabelFilter& filter,
	const std::function<void(const std::string&, const std::string&)>& found);
