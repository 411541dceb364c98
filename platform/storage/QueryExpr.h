// Internal: a parsed query predicate as a tree of comparisons joined by
// &&, || and !, and its evaluation against one node's values. The tree also
// says which attributes a query needs, so the query can choose an index.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SupportDefs.h>

namespace platform {

enum class QueryOp { kEqual, kNotEqual, kLess, kGreater, kLessOrEqual, kGreaterOrEqual };

// One value a node holds for an attribute (or for "name", "size",
// "last_modified"), as the query sees it.
struct QueryValue {
	type_code type = 0;
	std::string bytes;  // the value as written (strings without a final NUL)
};

// Looks up a node's value; false when the node has no such attribute.
using QueryLookup = std::function<bool(const std::string& attribute, QueryValue* value)>;

struct QueryTerm {
	std::string attribute;
	QueryOp op = QueryOp::kEqual;
	std::string text;          // the value as written in the predicate
	bool quoted = false;
	bool isNumber = false;     // `text` reads as a number
	double number = 0;
	bool isInteger = false;    // ... and as a whole number in int64's range
	int64 integer = 0;
	bool hasWildcards = false; // unescaped *, ? or [ in `text`
	std::string pattern;       // `text` with escapes kept for matching
};

class QueryExpr {
public:
	enum class Kind { kTerm, kAnd, kOr, kNot };

	static std::unique_ptr<QueryExpr> MakeTerm(QueryTerm term);
	static std::unique_ptr<QueryExpr> MakeNot(std::unique_ptr<QueryExpr> operand);
	static std::unique_ptr<QueryExpr> MakeBinary(Kind kind, std::unique_ptr<QueryExpr> left,
		std::unique_ptr<QueryExpr> right);

	Kind GetKind() const { return fKind; }
	const QueryTerm& Term() const { return fTerm; }
	const QueryExpr* Left() const { return fLeft.get(); }
	const QueryExpr* Right() const { return fRight.get(); }

	// Whether a node with these values matches. A comparison on an
	// attribute the node lacks is false, whatever its operator.
	bool Evaluate(const QueryLookup& lookup) const;
	// Every attribute named in the tree, each once.
	void CollectAttributes(std::vector<std::string>* attributes) const;

	// Whether one comparison holds for a value.
	static bool Compare(const QueryTerm& term, const QueryValue& value);
	// Shell-style matching: * any run, ? one byte, [abc] [a-z] [!a] [^a]
	// one byte of a set, \x the byte x itself.
	static bool MatchWildcard(const char* pattern, const char* text);

private:
	QueryExpr() = default;

	Kind fKind = Kind::kTerm;
	QueryTerm fTerm;
	std::unique_ptr<QueryExpr> fLeft;
	std::unique_ptr<QueryExpr> fRight;
};

}  // namespace platform
