/*
 * Checks the predicate parser and the evaluator without touching a volume. QueryParser::Parse
 * turns text into a QueryNode tree, or gives B_BAD_VALUE. The tree then goes to
 * QueryParser::Required, which names the attributes a match depends on, or to QueryEvaluator,
 * which decides whether given values match. Matches asks for attributes by name through a
 * callback, while Compare is handed the type and bytes of a single value.
 */
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include <Errors.h>
#include <TypeConstants.h>

#include "../../../platform/storage/QueryEvaluator.h"
#include "../../../platform/storage/QueryParser.h"

using platform::QueryEvaluator;
using platform::QueryNode;
using platform::QueryParser;

namespace {

// Evaluates a predicate over a fixed set of string attributes.
bool matches(const char* predicate, const std::map<std::string, std::string>& attributes)
{
	std::unique_ptr<QueryNode> tree;
	EXPECT_EQ(QueryParser::Parse(predicate, &tree), B_OK) << predicate;
	// The EXPECT above records a failed parse but does not leave the function, so this stops a
	// null tree from being dereferenced.
	if (!tree)
		return false;
	return QueryEvaluator::Matches(*tree, [&](const std::string& name, uint32* type,
											  std::string* bytes) {
		// Returning false tells the evaluator that the attribute is absent, which differs from
		// present but empty. The type and bytes stay unset in that case.
		auto found = attributes.find(name);
		if (found == attributes.end())
			return false;
		*type = B_STRING_TYPE;
		*bytes = found->second;
		return true;
	});
}

}  // namespace

TEST(QueryParserTest, MalformedPredicatesAreBadValues)
{
	// Besides missing operands and unbalanced brackets, these cover single "&" and "|", a
	// backslash with nothing after it to escape, and complete comparisons that follow one another
	// with no operator between them.
	const char* const cases[] = {
		"", "   ", "(", ")", "()", "name", "name=", "=x", "name=*)", "(name=*",
		"'META:label'='*", "name=* &&", "&& name=*", "name=* & size>1", "name=* | x=1",
		"name=a b=c", "name=*name=*", "''=x", "a=\\", "!", "a==", "a<>b", "(a=1)(b=2)",
	};
	for (const char* text : cases) {
		std::unique_ptr<QueryNode> tree;
		EXPECT_EQ(QueryParser::Parse(text, &tree), B_BAD_VALUE) << "'" << text << "'";
	}
	std::unique_ptr<QueryNode> tree;
	EXPECT_EQ(QueryParser::Parse(nullptr, &tree), B_BAD_VALUE);
}

TEST(QueryParserTest, HostileNestingAndLengthFailInsteadOfOverflowing)
{
	// Each of these would recurse once per byte or per comparison.
	const size_t kHuge = 200000;
	// The brackets balance and the comparison inside is valid, so depth is the one thing left to
	// refuse.
	std::string parentheses = std::string(kHuge, '(') + "a=1" + std::string(kHuge, ')');
	std::string negations = std::string(kHuge, '!') + "a=1";
	// Grows to a=1&&a=1||b=2&&a=1 and so on, 200001 comparisons with no brackets, so a limit on
	// bracket depth alone would not catch it.
	std::string chain = "a=1";
	for (size_t i = 0; i < kHuge; i++)
		chain += i % 2 == 0 ? "&&a=1" : "||b=2";
	for (const std::string& text : {parentheses, negations, chain}) {
		std::unique_ptr<QueryNode> tree;
		// The texts run to hundreds of thousands of bytes, so a failure prints just the first 20.
		EXPECT_EQ(QueryParser::Parse(text.c_str(), &tree), B_BAD_VALUE) << text.substr(0, 20);
	}
	// Depths and lengths people write still parse.
	std::string nested = std::string(20, '(') + "name=*" + std::string(20, ')');
	// Ends up with 201 comparisons, which together with the 20 nested brackets sets a floor under
	// the parser's limits.
	std::string longer = "name=a";
	for (int i = 0; i < 200; i++)
		longer += "||name=a";
	for (const std::string& text : {nested, longer}) {
		std::unique_ptr<QueryNode> tree;
		EXPECT_EQ(QueryParser::Parse(text.c_str(), &tree), B_OK) << text.substr(0, 20);
	}
}

TEST(QueryParserTest, WellFormedPredicatesParse)
{
	const char* const cases[] = {
		"'META:label'='*'", "(META:label=*)", "(name=*)", "name==\"a b\"",
		"((name=*.txt)&&(size>=1000))", "!(name=x) || name!=y", "a<1 && b>2 || c<=3 && d>=4",
		"'it\\'s'='\\*'", "  ( name = * )  ",
	};
	for (const char* text : cases) {
		std::unique_ptr<QueryNode> tree;
		EXPECT_EQ(QueryParser::Parse(text, &tree), B_OK) << "'" << text << "'";
	}
}

TEST(QueryParserTest, RequiredAttributesDecideHowToAnswer)
{
	struct Case {
		const char* predicate;
		std::set<std::string> required;
	};
	// Joining with || requires an attribute only if both sides do: Hot || Cold on one label keeps
	// it, while label || name requires neither. Negating an || makes it an && of negations, and
	// since an absent attribute fails a negated comparison too, both names become required.
	const Case cases[] = {
		{"'META:label'='*'", {"META:label"}},
		{"(name=*)", {"name"}},
		{"META:label=Hot && name=*.txt", {"META:label", "name"}},
		{"META:label=Hot || META:label=Cold", {"META:label"}},
		{"META:label=Hot || name=x", {}},
		{"!(META:label=Hot || name=x)", {"META:label", "name"}},
	};
	for (const Case& c : cases) {
		std::unique_ptr<QueryNode> tree;
		ASSERT_EQ(QueryParser::Parse(c.predicate, &tree), B_OK) << c.predicate;
		EXPECT_EQ(QueryParser::Required(*tree), c.required) << c.predicate;
	}
}

TEST(QueryParserTest, EvaluatesComparisonsPatternsAndLogic)
{
	// The explicit length 4 keeps the trailing NUL in the value; built from the literal alone, the
	// string would end at "Hot".
	std::map<std::string, std::string> file = {
		{"name", "report.txt"}, {"META:label", std::string("Hot\0", 4)}};
	struct Case {
		const char* predicate;
		bool expected;
	};
	const Case cases[] = {
		{"META:label=*", true},
		{"META:label=Hot", true},  // the stored NUL does not count
		{"META:label==\"Hot\"", true},
		{"META:label!=Hot", false},
		{"META:label=H?t", true},
		{"META:label=[GH]ot", true},
		{"META:label=Cold", false},
		{"META:label<Ice", true},
		{"META:label>=Hot", true},
		{"name=*.txt && META:label=Hot", true},
		{"name=*.png || META:label=Hot", true},
		{"!(META:label=Hot)", false},
		{"!(name=*.png)", true},
		{"Other=*", false},            // absent attributes match nothing...
		{"Other!=x", false},           // ...not even a negation
		{"!(Other=x)", false},
		{"name='report.tx\\*'", false},  // an escaped star is a star
	};
	for (const Case& c : cases)
		EXPECT_EQ(matches(c.predicate, file), c.expected) << c.predicate;
}

TEST(QueryParserTest, NumbersCompareNumerically)
{
	std::unique_ptr<QueryNode> tree;
	int32 value = 42;
	// The value is stored as its four raw bytes in host order, as an int32 attribute holds it, not
	// as the text "42".
	std::string bytes(reinterpret_cast<const char*>(&value), sizeof(value));
	struct Case {
		const char* predicate;
		bool expected;
	};
	// Text order would fail several of these: "42" sorts before "9" and after "100". 0x2a is 2 *
	// 16 + 10 = 42, and 42.5 must not be cut to 42, or >= would hold. "forty" still parses; it
	// just matches no number.
	const Case cases[] = {
		{"n=42", true}, {"n>9", true}, {"n<100", true}, {"n=0x2a", true}, {"n>=42.5", false},
		{"n=forty", false}, {"n!=41", true},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(QueryParser::Parse(c.predicate, &tree), B_OK);
		EXPECT_EQ(QueryEvaluator::Compare(*tree, B_INT32_TYPE, bytes), c.expected) << c.predicate;
	}
}
