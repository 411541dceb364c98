// Values compare by their type: numbers numerically (the literal parsed as
// a number; one that is not a number matches nothing), everything else as
// bytes without trailing NULs, = and != with shell patterns.
#include "QueryEvaluator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fnmatch.h>
#include <sys/xattr.h>

#include <TypeConstants.h>

#include "AttributeEncoding.h"

namespace platform {

namespace {

// Decides whether an entry satisfies a parsed predicate tree. Matches walks the tree, asks the
// caller's source for the attribute of each comparison it reaches and passes the type and bytes to
// Compare, which chooses numeric comparison, shell pattern or byte order. Stored numbers and
// literals both become long double, so one template serves all numeric types. ReadAttribute stands
// apart from that walk: it reads an extended attribute and splits it into the type and bytes that
// a source has to give. Nothing is kept between calls.
bool numeric_value(uint32 type, const std::string& bytes, long double* value)
{
	// The argument only picks the type to read. The size must fit it exactly, and memcpy is used
	// because string data need not be aligned for it.
	auto load = [&](auto sample) {
		if (bytes.size() != sizeof(sample))
			return false;
		memcpy(&sample, bytes.data(), sizeof(sample));
		*value = static_cast<long double>(sample);
		return true;
	};
	switch (type) {
		case B_INT32_TYPE: return load(int32(0));
		case B_UINT32_TYPE: return load(uint32(0));
		case B_INT64_TYPE: return load(int64(0));
		case B_UINT64_TYPE: return load(uint64(0));
		// Times are accepted in four or eight bytes; any other length reaches the eight-byte load
		// and is refused there.
		case B_TIME_TYPE:
			if (bytes.size() == 4)
				return load(int32(0));
			return load(int64(0));
		case B_FLOAT_TYPE: return load(0.0f);
		case B_DOUBLE_TYPE: return load(0.0);
		default: return false;
	}
}

bool is_numeric_type(uint32 type)
{
	switch (type) {
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_TIME_TYPE:
		case B_FLOAT_TYPE:
		case B_DOUBLE_TYPE:
			return true;
		default:
			return false;
	}
}

bool parse_number(const std::string& text, long double* value)
{
	// Without this test strtoll would stop at once on the terminator and an empty literal would
	// read as 0.
	if (text.empty())
		return false;
	char* end = nullptr;
	errno = 0;
	// Integers in any base strtoll knows first, so 0x10 works.
	long long integer = strtoll(text.c_str(), &end, 0);
	// A literal such as 1.5 stops strtoll at the dot, and one too large for long long sets ERANGE;
	// both go on to strtold. Base 0 also means that 010 reads as 8.
	if (errno == 0 && end != nullptr && *end == '\0') {
		*value = static_cast<long double>(integer);
		return true;
	}
	*value = strtold(text.c_str(), &end);
	return end != nullptr && *end == '\0';
}

template <typename T>
bool ordered(QueryOp op, const T& a, const T& b)
{
	switch (op) {
		case QueryOp::kEqual: return a == b;
		case QueryOp::kNotEqual: return a != b;
		case QueryOp::kLess: return a < b;
		case QueryOp::kGreater: return a > b;
		case QueryOp::kLessOrEqual: return a <= b;
		case QueryOp::kGreaterOrEqual: return a >= b;
	}
	return false;
}

std::string unescaped(const std::string& pattern)
{
	std::string out;
	for (size_t i = 0; i < pattern.size(); i++) {
		// A backslash gives way to the byte after it, so a\*b becomes a*b; one at the very end
		// stays.
		if (pattern[i] == '\\' && i + 1 < pattern.size())
			i++;
		out += pattern[i];
	}
	return out;
}

}  // namespace

bool QueryEvaluator::Compare(const QueryNode& comparison, uint32 type, const std::string& bytes)
{
	// This has to come before the numeric branch, where "*" would fail to parse and match no
	// number.
	if (comparison.matchesAll && (comparison.op == QueryOp::kEqual))
		return true;
	if (is_numeric_type(type)) {
		long double have, want;
		// A failure here is false for != as well, not just for =.
		if (!numeric_value(type, bytes, &have) || !parse_number(comparison.value, &want))
			return false;
		return ordered(comparison.op, have, want);
	}
	std::string text = bytes;
	while (!text.empty() && text.back() == '\0')
		text.pop_back();
	if (comparison.isPattern
		&& (comparison.op == QueryOp::kEqual || comparison.op == QueryOp::kNotEqual)) {
		// A value with a NUL inside cannot be handed to fnmatch whole; it is
		// compared up to the NUL, as C strings are.
		bool match = fnmatch(comparison.value.c_str(), text.c_str(), 0) == 0;
		return comparison.op == QueryOp::kEqual ? match : !match;
	}
	return ordered(comparison.op, text, unescaped(comparison.value));
}

bool QueryEvaluator::Matches(const QueryNode& tree, const Source& source)
{
	switch (tree.kind) {
		case QueryNode::kAnd:
			return Matches(*tree.left, source) && Matches(*tree.right, source);
		case QueryNode::kOr:
			return Matches(*tree.left, source) || Matches(*tree.right, source);
		case QueryNode::kCompare: {
			uint32 type = 0;
			std::string bytes;
			if (!source(tree.attribute, &type, &bytes))
				return false;
			return Compare(tree, type, bytes);
		}
	}
	return false;
}

bool QueryEvaluator::ReadAttribute(const std::string& path, const std::string& attribute,
	uint32 plainType, uint32* type, std::string* bytes)
{
	std::string name = std::string(AttributeEncoding::kUserPrefix) + attribute;
	char small[512];
	ssize_t got = lgetxattr(path.c_str(), name.c_str(), small, sizeof(small));
	std::vector<char> large;
	const char* data = small;
	// The value can grow between asking its size and reading it, so ERANGE starts another round.
	// The extra byte keeps the buffer from being empty, since a size of 0 would ask for the length
	// again instead of reading.
	while (got < 0 && errno == ERANGE) {
		ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
		if (size < 0)
			return false;
		large.resize(static_cast<size_t>(size) + 1);
		got = lgetxattr(path.c_str(), name.c_str(), large.data(), large.size());
		data = large.data();
	}
	if (got < 0)
		return false;
	size_t length = static_cast<size_t>(got);
	type_code headed;
	if (AttributeEncoding::DecodeHeader(reinterpret_cast<const uint8*>(data), length, &headed)) {
		*type = headed;
		bytes->assign(data + AttributeEncoding::kHeaderSize, length - AttributeEncoding::kHeaderSize);
	} else {
		*type = plainType;
		bytes->assign(data, length);
	}
	return true;
}

}  // namespace platform
