// A recursive-descent parser over a small tokenizer. Bare words run until
// white space or an operator character, so "META:label" and "*.txt" need no
// quotes.
#include "QueryParser.h"

#include <cstring>
#include <vector>

#include <Errors.h>

namespace platform {

namespace {

// Turns predicate text into a tree of comparisons joined by "and" and "or". Parse first has
// tokenize cut the whole text into lexemes, then Parser descends from Expression (||) through
// Conjunction (&&) and Unary (! and parentheses) to Comparison, so && binds tighter than ||. A
// null node passes a failure up through every level, and Parse reports it as B_BAD_VALUE. Negation
// is applied to the finished subtree at once, which leaves Required and Mentions with only
// comparisons and two-sided joins to handle.
enum class Token { kWord, kQuoted, kOpen, kClose, kAnd, kOr, kNot, kCompare, kEnd };

struct Lexeme {
	Token token;
	std::string text;
	QueryOp op = QueryOp::kEqual;
};

bool is_special(char c)
{
	return strchr("()=!<>&|'\"", c) != nullptr || c == ' ' || c == '\t' || c == '\n'
		|| c == '\r';
}

bool is_pattern_char(char c)
{
	return c == '*' || c == '?' || c == '[' || c == ']' || c == '\\';
}

status_t tokenize(const char* text, std::vector<Lexeme>* out)
{
	size_t i = 0;
	size_t length = strlen(text);
	while (i < length) {
		char c = text[i];
		if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
			i++;
		} else if (c == '(') {
			out->push_back({Token::kOpen, "("});
			i++;
		} else if (c == ')') {
			out->push_back({Token::kClose, ")"});
			i++;
		} else if (c == '&' || c == '|') {
			// A single & or | is malformed; there are no one-character forms.
			if (i + 1 >= length || text[i + 1] != c)
				return B_BAD_VALUE;
			out->push_back({c == '&' ? Token::kAnd : Token::kOr, std::string(2, c)});
			i += 2;
		} else if (c == '!' && (i + 1 >= length || text[i + 1] != '=')) {
			out->push_back({Token::kNot, "!"});
			i++;
		} else if (c == '=' || c == '!' || c == '<' || c == '>') {
			// A lone ! was taken by the branch above, so ! always has its = here. "==" gives the
			// same operator as "=".
			bool twoChars = i + 1 < length && text[i + 1] == '=';
			Lexeme lexeme{Token::kCompare, std::string(text + i, twoChars ? 2 : 1)};
			if (c == '=')
				lexeme.op = QueryOp::kEqual;
			else if (c == '!')
				lexeme.op = QueryOp::kNotEqual;
			else if (c == '<')
				lexeme.op = twoChars ? QueryOp::kLessOrEqual : QueryOp::kLess;
			else
				lexeme.op = twoChars ? QueryOp::kGreaterOrEqual : QueryOp::kGreater;
			out->push_back(lexeme);
			i += twoChars ? 2 : 1;
		} else if (c == '\'' || c == '"') {
			std::string value;
			i++;
			bool closed = false;
			while (i < length) {
				if (text[i] == '\\') {
					// A backslash with nothing after it is malformed. Otherwise the next byte is
					// taken as it is, so a quoted value can hold its own quote character.
					if (i + 1 >= length)
						return B_BAD_VALUE;
					// Keep the escape where it protects a pattern character.
					if (is_pattern_char(text[i + 1]))
						value += '\\';
					value += text[i + 1];
					i += 2;
				} else if (text[i] == c) {
					closed = true;
					i++;
					break;
				} else {
					value += text[i++];
				}
			}
			if (!closed)
				return B_BAD_VALUE;
			out->push_back({Token::kQuoted, value});
		} else {
			std::string value;
			while (i < length && !is_special(text[i])) {
				if (text[i] == '\\') {
					if (i + 1 >= length)
						return B_BAD_VALUE;
					if (is_pattern_char(text[i + 1]))
						value += '\\';
					value += text[i + 1];
					i += 2;
				} else {
					value += text[i++];
				}
			}
			out->push_back({Token::kWord, value});
		}
	}
	// Peek has no bounds check and relies on this last lexeme, which the parser never steps past.
	out->push_back({Token::kEnd, ""});
	return B_OK;
}

bool has_unescaped_pattern(const std::string& value)
{
	for (size_t i = 0; i < value.size(); i++) {
		// Steps over the escaped byte, so \* does not make the value a pattern.
		if (value[i] == '\\') {
			i++;
		} else if (value[i] == '*' || value[i] == '?' || value[i] == '[') {
			return true;
		}
	}
	return false;
}

// Gives the opposite operator: !(size<10) becomes size>=10, which still fails for an entry without
// size.
QueryOp negated(QueryOp op)
{
	switch (op) {
		case QueryOp::kEqual: return QueryOp::kNotEqual;
		case QueryOp::kNotEqual: return QueryOp::kEqual;
		case QueryOp::kLess: return QueryOp::kGreaterOrEqual;
		case QueryOp::kGreater: return QueryOp::kLessOrEqual;
		case QueryOp::kLessOrEqual: return QueryOp::kGreater;
		case QueryOp::kGreaterOrEqual: return QueryOp::kLess;
	}
	return op;
}

void negate(QueryNode* node)
{
	if (node->kind == QueryNode::kCompare) {
		node->op = negated(node->op);
		return;
	}
	// By De Morgan's law the join flips and both sides are negated: !(a=1 && b<2) becomes a!=1 ||
	// b>=2.
	node->kind = node->kind == QueryNode::kAnd ? QueryNode::kOr : QueryNode::kAnd;
	negate(node->left.get());
	negate(node->right.get());
}

class Parser {
public:
	// Only a reference is kept, so the lexemes must outlive the parser.
	explicit Parser(const std::vector<Lexeme>& lexemes) : fLexemes(lexemes), fNext(0) {}

	std::unique_ptr<QueryNode> Expression()
	{
		std::unique_ptr<QueryNode> left = Conjunction();
		while (left && Peek() == Token::kOr) {
			fNext++;
			std::unique_ptr<QueryNode> right = Conjunction();
			if (!right)
				return nullptr;
			// Chains lean left: a || b || c becomes (a || b) || c, one level deeper for each
			// operator.
			left = Join(QueryNode::kOr, std::move(left), std::move(right));
		}
		return left;
	}

	bool AtEnd() const { return Peek() == Token::kEnd; }

private:
	Token Peek() const { return fLexemes[fNext].token; }

	static std::unique_ptr<QueryNode> Join(QueryNode::Kind kind, std::unique_ptr<QueryNode> a,
		std::unique_ptr<QueryNode> b)
	{
		auto node = std::make_unique<QueryNode>();
		node->kind = kind;
		node->left = std::move(a);
		node->right = std::move(b);
		return node;
	}

	std::unique_ptr<QueryNode> Conjunction()
	{
		std::unique_ptr<QueryNode> left = Unary();
		while (left && Peek() == Token::kAnd) {
			fNext++;
			std::unique_ptr<QueryNode> right = Unary();
			if (!right)
				return nullptr;
			left = Join(QueryNode::kAnd, std::move(left), std::move(right));
		}
		return left;
	}

	std::unique_ptr<QueryNode> Unary()
	{
		// Each ! and ( recurses; predicates come from users and files, and
		// one nested deeper than anyone writes must fail, not overflow the
		// stack.
		if (fDepth >= kMaxDepth)
			return nullptr;
		fDepth++;
		// UnaryBody has several returns; wrapping it keeps fDepth balanced on all of them. The
		// comparison itself takes a level, so 99 parentheses around one pass and 100 fail.
		std::unique_ptr<QueryNode> result = UnaryBody();
		fDepth--;
		return result;
	}

	std::unique_ptr<QueryNode> UnaryBody()
	{
		if (Peek() == Token::kNot) {
			fNext++;
			// Taking just one unary makes ! bind tightest: !a=1 && b=2 negates only a=1.
			std::unique_ptr<QueryNode> inner = Unary();
			if (inner)
				negate(inner.get());
			return inner;
		}
		if (Peek() == Token::kOpen) {
			fNext++;
			std::unique_ptr<QueryNode> inner = Expression();
			if (!inner || Peek() != Token::kClose)
				return nullptr;
			fNext++;
			return inner;
		}
		return Comparison();
	}

	std::unique_ptr<QueryNode> Comparison()
	{
		if (Peek() != Token::kWord && Peek() != Token::kQuoted)
			return nullptr;
		// The tree is walked recursively (evaluation, negation, its
		// destructor); a chain of && or || is as deep as it is long.
		if (++fComparisons > kMaxComparisons)
			return nullptr;
		const Lexeme& attribute = fLexemes[fNext++];
		if (attribute.text.empty() || Peek() != Token::kCompare)
			return nullptr;
		QueryOp op = fLexemes[fNext++].op;
		if (Peek() != Token::kWord && Peek() != Token::kQuoted)
			return nullptr;
		const Lexeme& value = fLexemes[fNext++];
		// An empty value is allowed when quoted, as in name="", whereas an empty attribute name is
		// refused even in quotes.
		if (value.token == Token::kWord && value.text.empty())
			return nullptr;
		auto node = std::make_unique<QueryNode>();
		node->kind = QueryNode::kCompare;
		node->attribute = attribute.text;
		node->op = op;
		node->value = value.text;
		node->isPattern = has_unescaped_pattern(value.text);
		// An escaped star is still two characters here, so it does not count as matching
		// everything.
		node->matchesAll = value.text == "*";
		return node;
	}

	static constexpr int kMaxDepth = 100;
	static constexpr size_t kMaxComparisons = 1000;

	const std::vector<Lexeme>& fLexemes;
	size_t fNext;
	int fDepth = 0;
	size_t fComparisons = 0;
};

}  // namespace

status_t QueryParser::Parse(const char* text, std::unique_ptr<QueryNode>* tree)
{
	if (text == nullptr || tree == nullptr)
		return B_BAD_VALUE;
	std::vector<Lexeme> lexemes;
	status_t status = tokenize(text, &lexemes);
	if (status != B_OK)
		return status;
	Parser parser(lexemes);
	std::unique_ptr<QueryNode> result = parser.Expression();
	// Lexemes left over, as in "a=1 b=2", make the predicate malformed. *tree is written only on
	// success.
	if (!result || !parser.AtEnd())
		return B_BAD_VALUE;
	*tree = std::move(result);
	return B_OK;
}

std::set<std::string> QueryParser::Required(const QueryNode& tree)
{
	if (tree.kind == QueryNode::kCompare)
		return {tree.attribute};
	std::set<std::string> left = Required(*tree.left);
	std::set<std::string> right = Required(*tree.right);
	std::set<std::string> result;
	// "And" needs the names of both sides, "or" only those they share: (a=1 && b=2) || a=3
	// requires just a. This rests on a comparison being false when its attribute is absent.
	if (tree.kind == QueryNode::kAnd) {
		result = left;
		result.insert(right.begin(), right.end());
	} else {
		for (const std::string& name : left) {
			if (right.count(name) != 0)
				result.insert(name);
		}
	}
	return result;
}

bool QueryParser::Mentions(const QueryNode& tree, const std::string& attribute)
{
	if (tree.kind == QueryNode::kCompare)
		return tree.attribute == attribute;
	return Mentions(*tree.left, attribute) || Mentions(*tree.right, attribute);
}

}  // namespace platform
