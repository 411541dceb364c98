// A recursive-descent parser over the predicate's bytes. Every failure is
// B_BAD_VALUE with a message naming the byte offset, so callers can show
// users where their predicate went wrong.
#include "QueryParser.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <Errors.h>

namespace platform {

namespace {

// Deep nesting would recurse once per parenthesis; a predicate that nests
// deeper than any person writes is refused rather than risk the stack.
constexpr int kMaxDepth = 200;

bool is_space(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that end a bare attribute name.
bool ends_attribute(char c)
{
	return c == '\0' || is_space(c) || strchr("()=!<>&|'\"", c) != nullptr;
}

// Reads a number the way a person writes one: decimal with an optional
// fraction and exponent, or 0x hexadecimal. Nothing may follow.
bool parse_number(const std::string& text, QueryTerm* term)
{
	if (text.empty())
		return false;
	const char* start = text.c_str();
	const char* digits = start;
	if (*digits == '-' || *digits == '+')
		digits++;
	bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
	if (hex) {
		if (digits[2] == '\0')
			return false;
		for (const char* c = digits + 2; *c != '\0'; c++) {
			if (!isxdigit(static_cast<unsigned char>(*c)))
				return false;
		}
	} else {
		bool sawDigit = false;
		const char* c = digits;
		while (isdigit(static_cast<unsigned char>(*c))) {
			c++;
			sawDigit = true;
		}
		if (*c == '.') {
			c++;
			while (isdigit(static_cast<unsigned char>(*c))) {
				c++;
				sawDigit = true;
			}
		}
		if (!sawDigit)
			return false;
		if (*c == 'e' || *c == 'E') {
			c++;
			if (*c == '-' || *c == '+')
				c++;
			if (!isdigit(static_cast<unsigned char>(*c)))
				return false;
			while (isdigit(static_cast<unsigned char>(*c)))
				c++;
		}
		if (*c != '\0')
			return false;
	}
	errno = 0;
	char* end = nullptr;
	long long integer = strtoll(start, &end, 0);
	if (errno == 0 && end != nullptr && *end == '\0') {
		term->isInteger = true;
		term->integer = integer;
		term->number = static_cast<double>(integer);
	} else {
		term->number = strtod(start, nullptr);
		if (!std::isfinite(term->number))
			return false;
	}
	term->isNumber = true;
	return true;
}

class Parser {
public:
	explicit Parser(const char* text) : fText(text), fPosition(0), fDepth(0) {}

	status_t Run(std::unique_ptr<QueryExpr>* tree, std::string* error)
	{
		std::unique_ptr<QueryExpr> result = ParseOr();
		if (result && (SkipSpace(), Peek() != '\0'))
			Fail("unexpected text");
		if (!result) {
			if (error != nullptr)
				*error = fError;
			return B_BAD_VALUE;
		}
		*tree = std::move(result);
		return B_OK;
	}

private:
	char Peek(size_t ahead = 0) const
	{
		for (size_t i = 0; i < ahead; i++) {
			if (fText[fPosition + i] == '\0')
				return '\0';
		}
		return fText[fPosition + ahead];
	}

	void SkipSpace()
	{
		while (is_space(fText[fPosition]))
			fPosition++;
	}

	std::nullptr_t Fail(const char* why)
	{
		if (fError.empty())
			fError = std::string(why) + " at offset " + std::to_string(fPosition);
		return nullptr;
	}

	std::unique_ptr<QueryExpr> ParseOr()
	{
		std::unique_ptr<QueryExpr> left = ParseAnd();
		while (left) {
			SkipSpace();
			if (Peek() != '|' || Peek(1) != '|')
				break;
			fPosition += 2;
			std::unique_ptr<QueryExpr> right = ParseAnd();
			if (!right)
				return nullptr;
			left = QueryExpr::MakeBinary(QueryExpr::Kind::kOr, std::move(left), std::move(right));
		}
		return left;
	}

	std::unique_ptr<QueryExpr> ParseAnd()
	{
		std::unique_ptr<QueryExpr> left = ParseUnary();
		while (left) {
			SkipSpace();
			if (Peek() != '&' || Peek(1) != '&')
				break;
			fPosition += 2;
			std::unique_ptr<QueryExpr> right = ParseUnary();
			if (!right)
				return nullptr;
			left = QueryExpr::MakeBinary(QueryExpr::Kind::kAnd, std::move(left), std::move(right));
		}
		return left;
	}

	std::unique_ptr<QueryExpr> ParseUnary()
	{
		SkipSpace();
		if (++fDepth > kMaxDepth)
			return Fail("nested too deeply");
		std::unique_ptr<QueryExpr> result;
		if (Peek() == '!' && Peek(1) != '=') {
			fPosition++;
			std::unique_ptr<QueryExpr> operand = ParseUnary();
			if (operand)
				result = QueryExpr::MakeNot(std::move(operand));
		} else if (Peek() == '(') {
			fPosition++;
			result = ParseOr();
			SkipSpace();
			if (result && Peek() != ')')
				result = Fail("missing )");
			else if (result)
				fPosition++;
		} else {
			result = ParseComparison();
		}
		fDepth--;
		return result;
	}

	// A quoted string; `pattern` keeps the escapes so that a quoted \* stays
	// a literal star when matched.
	bool ParseQuoted(std::string* text, std::string* pattern, bool* wildcards)
	{
		char quote = Peek();
		fPosition++;
		while (Peek() != quote) {
			char c = Peek();
			if (c == '\0') {
				Fail("unterminated quote");
				return false;
			}
			if (c == '\\' && Peek(1) != '\0') {
				*text += Peek(1);
				*pattern += '\\';
				*pattern += Peek(1);
				fPosition += 2;
				continue;
			}
			if (c == '*' || c == '?' || c == '[')
				*wildcards = true;
			*text += c;
			*pattern += c;
			fPosition++;
		}
		fPosition++;
		return true;
	}

	std::unique_ptr<QueryExpr> ParseComparison()
	{
		QueryTerm term;
		char c = Peek();
		if (c == '\'' || c == '"') {
			std::string pattern;
			bool wildcards = false;
			if (!ParseQuoted(&term.attribute, &pattern, &wildcards))
				return nullptr;
		} else {
			while (!ends_attribute(Peek()))
				term.attribute += fText[fPosition++];
		}
		if (term.attribute.empty())
			return Fail("expected an attribute name");

		SkipSpace();
		c = Peek();
		char next = Peek(1);
		if (c == '=' && next == '=') {
			term.op = QueryOp::kEqual;
			fPosition += 2;
		} else if (c == '=') {
			term.op = QueryOp::kEqual;
			fPosition++;
		} else if (c == '!' && next == '=') {
			term.op = QueryOp::kNotEqual;
			fPosition += 2;
		} else if (c == '<' && next == '=') {
			term.op = QueryOp::kLessOrEqual;
			fPosition += 2;
		} else if (c == '>' && next == '=') {
			term.op = QueryOp::kGreaterOrEqual;
			fPosition += 2;
		} else if (c == '<') {
			term.op = QueryOp::kLess;
			fPosition++;
		} else if (c == '>') {
			term.op = QueryOp::kGreater;
			fPosition++;
		} else {
			return Fail("expected a comparison operator");
		}

		SkipSpace();
		c = Peek();
		if (c == '\'' || c == '"') {
			term.quoted = true;
			if (!ParseQuoted(&term.text, &term.pattern, &term.hasWildcards))
				return nullptr;
		} else {
			// A bare value runs to a space, a parenthesis or a joiner.
			for (;;) {
				c = Peek();
				if (c == '\0' || is_space(c) || c == '(' || c == ')' || c == '\'' || c == '"'
					|| (c == '&' && Peek(1) == '&') || (c == '|' && Peek(1) == '|'))
					break;
				if (c == '\\' && Peek(1) != '\0') {
					term.text += Peek(1);
					term.pattern += '\\';
					term.pattern += Peek(1);
					fPosition += 2;
					continue;
				}
				if (c == '*' || c == '?' || c == '[')
					term.hasWildcards = true;
				term.text += c;
				term.pattern += c;
				fPosition++;
			}
			if (term.text.empty())
				return Fail("expected a value");
		}
		if (!term.hasWildcards)
			parse_number(term.text, &term);
		return QueryExpr::MakeTerm(std::move(term));
	}

	const char* fText;
	size_t fPosition;
	int fDepth;
	std::string fError;
};

}  // namespace

status_t QueryParser::Parse(const char* predicate, std::unique_ptr<QueryExpr>* tree,
	std::string* error)
{
	if (predicate == nullptr || tree == nullptr)
		return B_BAD_VALUE;
	Parser parser(predicate);
	return parser.Run(tree, error);
}

}  // namespace platform
