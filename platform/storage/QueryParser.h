// Internal: the query language as a tree. A predicate is comparisons
// `attribute op value` (op one of = == != < > <= >=; attribute and value
// quoted with ' or " or bare; a value with *, ? or [...] is a pattern for =
// and !=) joined by &&, ||, ! and parentheses.
//
// Comparisons only hold for entries that have the attribute, as on a file
// system that answers them from indexes; Parse therefore pushes every ! down
// to the comparisons (!(a=x) becomes a!=x), so the tree has no negations.
#pragma once

#include <memory>
#include <set>
#include <string>

#include <SupportDefs.h>

namespace platform {

enum class QueryOp { kEqual, kNotEqual, kLess, kGreater, kLessOrEqual, kGreaterOrEqual };

struct QueryNode {
	enum Kind { kAnd, kOr, kCompare };
	Kind kind = kCompare;
	std::unique_ptr<QueryNode> left;
	std::unique_ptr<QueryNode> right;

	std::string attribute;
	QueryOp op = QueryOp::kEqual;
	std::string value;       // escapes of pattern characters kept for fnmatch
	bool isPattern = false;  // value has unescaped *, ? or [
	bool matchesAll = false; // the pattern is "*"
};

class QueryParser {
public:
	// B_BAD_VALUE for a malformed predicate.
	static status_t Parse(const char* text, std::unique_ptr<QueryNode>* tree);
	// Attributes every matching entry must have.
	static std::set<std::string> Required(const QueryNode& tree);
	// Whether any comparison in the tree is on `attribute`.
	static bool Mentions(const QueryNode& tree, const std::string& attribute);
};

}  // namespace platform
