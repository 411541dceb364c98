// Evaluating a predicate on one node. Strings compare as bytes; numbers
// stored in numeric attributes compare as numbers with a numeric value, and
// as their decimal text with a pattern, so "=*" matches any value.
#include "QueryExpr.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <TypeConstants.h>

namespace platform {

namespace {

// Evaluates a predicate tree against the values of one node. The Make functions build the tree, in
// which each node owns its operands; Evaluate then recurses through it, fetching a value through
// the caller's lookup at each term it reaches. Compare turns a numeric value into a number and its
// decimal text and picks which of them to use, while other values go to the text comparison as raw
// bytes. Wildcards end in MatchWildcard. CollectAttributes walks the same tree without looking up
// any value.
template <typename T>
bool read_as(const std::string& bytes, T* out)
{
	if (bytes.size() != sizeof(T))
		return false;
	memcpy(out, bytes.data(), sizeof(T));
	return true;
}

// The value of a numeric attribute, both as a double and, for integer
// types, exactly. False when the type is not numeric or the size is wrong.
bool numeric_value(const QueryValue& value, double* number, bool* isInteger, int64* integer,
	std::string* text)
{
	char buffer[64];
	*isInteger = true;
	int64 i = 0;
	uint64 u = 0;
	bool isUnsigned = false;
	switch (value.type) {
		case B_INT8_TYPE: {
			int8 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_INT16_TYPE: {
			int16 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_INT32_TYPE: {
			int32 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_INT64_TYPE:
		case B_OFF_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_TIME_TYPE: {
			int64 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		// These three read as one unsigned byte, so 0xFF is 255, and a char holding 'A' is the
		// number 65 and the text "65".
		case B_UINT8_TYPE:
		case B_BOOL_TYPE:
		case B_CHAR_TYPE: {
			uint8 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_UINT16_TYPE: {
			uint16 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_UINT32_TYPE: {
			uint32 v;
			if (!read_as(value.bytes, &v))
				return false;
			i = v;
			break;
		}
		case B_UINT64_TYPE:
		case B_SIZE_T_TYPE: {
			if (!read_as(value.bytes, &u))
				return false;
			isUnsigned = true;
			break;
		}
		// *integer stays unwritten for floating types, so callers must look at *isInteger first.
		// %g keeps six significant digits: a pattern sees 1234567 as 1.23457e+06.
		case B_FLOAT_TYPE: {
			float v;
			if (!read_as(value.bytes, &v))
				return false;
			*isInteger = false;
			*number = v;
			snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v));
			*text = buffer;
			return true;
		}
		case B_DOUBLE_TYPE: {
			double v;
			if (!read_as(value.bytes, &v))
				return false;
			*isInteger = false;
			*number = v;
			snprintf(buffer, sizeof(buffer), "%g", v);
			*text = buffer;
			return true;
		}
		default:
			return false;
	}
	if (isUnsigned) {
		*number = static_cast<double>(u);
		// Values above INT64_MAX do not fit *integer, so they are compared as doubles; the text is
		// still printed exactly from u.
		if (u > static_cast<uint64>(INT64_MAX))
			*isInteger = false;
		else
			i = static_cast<int64>(u);
		snprintf(buffer, sizeof(buffer), "%" PRIu64, u);
	} else {
		*number = static_cast<double>(i);
		snprintf(buffer, sizeof(buffer), "%" PRId64, i);
	}
	*integer = i;
	*text = buffer;
	return true;
}

template <typename T>
bool ordered(QueryOp op, const T& a, const T& b)
{
	switch (op) {
		case QueryOp::kEqual:
			return a == b;
		case QueryOp::kNotEqual:
			return a != b;
		case QueryOp::kLess:
			return a < b;
		case QueryOp::kGreater:
			return a > b;
		case QueryOp::kLessOrEqual:
			return a <= b;
		case QueryOp::kGreaterOrEqual:
			return a >= b;
	}
	return false;
}

bool compare_text(const QueryTerm& term, const std::string& text)
{
	if (term.hasWildcards && (term.op == QueryOp::kEqual || term.op == QueryOp::kNotEqual)) {
		// The matcher stops at the first NUL, so text with a NUL inside counts as no match, which
		// makes != true for it.
		bool matches = QueryExpr::MatchWildcard(term.pattern.c_str(), text.c_str())
			&& text.find('\0') == std::string::npos;
		return term.op == QueryOp::kEqual ? matches : !matches;
	}
	// compare gives a negative, zero or positive result, and holding that against 0 applies the
	// operator: "abc" against "abd" is negative, so < holds.
	return ordered(term.op, text.compare(term.text), 0);
}

}  // namespace

std::unique_ptr<QueryExpr> QueryExpr::MakeTerm(QueryTerm term)
{
	// The constructor is private, which rules out make_unique here.
	std::unique_ptr<QueryExpr> node(new QueryExpr);
	node->fKind = Kind::kTerm;
	node->fTerm = std::move(term);
	return node;
}

// The operand goes in fLeft, the side Evaluate reads for kNot, and must not be null.
std::unique_ptr<QueryExpr> QueryExpr::MakeNot(std::unique_ptr<QueryExpr> operand)
{
	std::unique_ptr<QueryExpr> node(new QueryExpr);
	node->fKind = Kind::kNot;
	node->fLeft = std::move(operand);
	return node;
}

// `kind` is meant to be kAnd or kOr, with both operands set: Evaluate follows them without a null
// test.
std::unique_ptr<QueryExpr> QueryExpr::MakeBinary(Kind kind, std::unique_ptr<QueryExpr> left,
	std::unique_ptr<QueryExpr> right)
{
	std::unique_ptr<QueryExpr> node(new QueryExpr);
	node->fKind = kind;
	node->fLeft = std::move(left);
	node->fRight = std::move(right);
	return node;
}

bool QueryExpr::Evaluate(const QueryLookup& lookup) const
{
	switch (fKind) {
		case Kind::kTerm: {
			QueryValue value;
			return lookup(fTerm.attribute, &value) && Compare(fTerm, value);
		}
		case Kind::kAnd:
			return fLeft->Evaluate(lookup) && fRight->Evaluate(lookup);
		case Kind::kOr:
			return fLeft->Evaluate(lookup) || fRight->Evaluate(lookup);
		case Kind::kNot:
			// This also turns the false of a missing attribute into true: on a node without size,
			// !(size=3) holds while size!=3 does not.
			return !fLeft->Evaluate(lookup);
	}
	return false;
}

void QueryExpr::CollectAttributes(std::vector<std::string>* attributes) const
{
	if (fKind == Kind::kTerm) {
		// Names already in the caller's vector count as seen too, and new ones keep the order of
		// their first mention.
		if (std::find(attributes->begin(), attributes->end(), fTerm.attribute)
			== attributes->end())
			attributes->push_back(fTerm.attribute);
		return;
	}
	if (fLeft)
		fLeft->CollectAttributes(attributes);
	if (fRight)
		fRight->CollectAttributes(attributes);
}

bool QueryExpr::Compare(const QueryTerm& term, const QueryValue& value)
{
	double number;
	bool isInteger;
	int64 integer;
	std::string text;
	// False means a type that is not numeric or a size that does not fit it; either way the bytes
	// are compared as text.
	if (!numeric_value(value, &number, &isInteger, &integer, &text))
		return compare_text(term, value.bytes);
	if (term.hasWildcards)
		return compare_text(term, text);
	// A literal that is no number differs from every number, so only != holds.
	if (!term.isNumber)
		return term.op == QueryOp::kNotEqual;
	// Whole numbers are compared exactly, because doubles merge neighbours above 2^53:
	// 9007199254740993 would equal 9007199254740992.
	if (isInteger && term.isInteger)
		return ordered(term.op, integer, term.integer);
	return ordered(term.op, number, term.number);
}

bool QueryExpr::MatchWildcard(const char* pattern, const char* text)
{
	// Iterative matching with one backtrack point for the last star, which
	// keeps patterns like "*a*a*a*b" linear instead of exponential.
	const char* starPattern = nullptr;
	const char* starText = nullptr;
	while (*text != '\0') {
		const char* p = pattern;
		bool advanced = false;
		// The star first takes no bytes. starPattern is what follows it and starText the place
		// where that rest is being tried; a later star replaces both.
		if (*p == '*') {
			while (*p == '*')
				p++;
			starPattern = p;
			starText = text;
			pattern = p;
			continue;
		}
		if (*p == '?') {
			pattern = p + 1;
			text++;
			advanced = true;
		} else if (*p == '[') {
			const char* q = p + 1;
			bool negate = *q == '!' || *q == '^';
			if (negate)
				q++;
			bool found = false;
			bool first = true;
			// `first` lets a ] directly after the opening, or after the negation, be a member of
			// the set, as in []a].
			while (*q != '\0' && (*q != ']' || first)) {
				first = false;
				unsigned char low = static_cast<unsigned char>(*q);
				if (low == '\\' && q[1] != '\0')
					low = static_cast<unsigned char>(*++q);
				unsigned char high = low;
				// A - just before the closing bracket is no range, so [a-] holds a and -.
				if (q[1] == '-' && q[2] != '\0' && q[2] != ']') {
					q += 2;
					high = static_cast<unsigned char>(*q);
					if (high == '\\' && q[1] != '\0')
						high = static_cast<unsigned char>(*++q);
				}
				unsigned char c = static_cast<unsigned char>(*text);
				if (c >= low && c <= high)
					found = true;
				q++;
			}
			if (*q == ']') {
				if (found != negate) {
					pattern = q + 1;
					text++;
					advanced = true;
				}
			} else if (*text == '[') {
				// No closing bracket: the bracket is an ordinary byte.
				pattern = p + 1;
				text++;
				advanced = true;
			}
		} else {
			const char* literal = p;
			if (*literal == '\\' && literal[1] != '\0')
				literal++;
			if (*literal != '\0' && *literal == *text) {
				pattern = literal + 1;
				text++;
				advanced = true;
			}
		}
		if (advanced)
			continue;
		if (starPattern == nullptr)
			return false;
		// The last star takes one byte more and the rest is tried again. For *ab on "aab", b fails
		// against the second a, so the star takes the first a and "ab" then matches.
		pattern = starPattern;
		text = ++starText;
	}
	// With the text used up, only stars can still match, as they accept nothing.
	while (*pattern == '*')
		pattern++;
	return *pattern == '\0';
}

}  // namespace platform
