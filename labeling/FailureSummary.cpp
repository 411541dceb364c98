// quote_path and the failure lines: shell-readable quoting of any file name.
#include "FailureSummary.h"

#include "RunReport.h"

#include <Utf8.h>

namespace {

// The length of the well-formed character at `s[i]` (the platform's UTF-8
// rule), 0 when there is none.
size_t
utf8_length(const std::string& s, size_t i)
{
	return (size_t)platform::utf8_character_length(s.data() + i, s.data() + s.size());
}

// A code point of `length` bytes at `s[i]` that a terminal shows as itself:
// not a C0 or C1 control character, not DEL.
bool
printable(const std::string& s, size_t i, size_t length)
{
	const unsigned char c = (unsigned char)s[i];
	if (length == 1)
		return c >= 0x20 && c != 0x7F;
	if (length == 2 && c == 0xC2)
		return (unsigned char)s[i + 1] >= 0xA0;
	return true;
}

}  // namespace

std::string
quote_path(const std::string& path)
{
	bool plain = true;
	for (size_t i = 0; i < path.size() && plain;) {
		size_t length = utf8_length(path, i);
		plain = length != 0 && printable(path, i, length);
		i += length;
	}
	std::string quoted;
	if (plain) {
		quoted = "'";
		for (char c : path)
			quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
		return quoted + "'";
	}
	static const char kHex[] = "0123456789ABCDEF";
	quoted = "$'";
	for (size_t i = 0; i < path.size();) {
		size_t length = utf8_length(path, i);
		if (length != 0 && printable(path, i, length)) {
			if (path[i] == '\\' || path[i] == '\'')
				quoted += '\\';
			quoted.append(path, i, length);
			i += length;
			continue;
		}
		const unsigned char c = (unsigned char)path[i];
		if (c == '\n')
			quoted += "\\n";
		else if (c == '\t')
			quoted += "\\t";
		else if (c == '\r')
			quoted += "\\r";
		else {
			// A control character of two bytes is escaped byte by byte too.
			size_t count = length != 0 ? length : 1;
			for (size_t k = 0; k < count; k++) {
				const unsigned char b = (unsigned char)path[i + k];
				quoted += "\\x";
				quoted += kHex[b >> 4];
				quoted += kHex[b & 0xF];
			}
			i += count;
			continue;
		}
		i++;
	}
	return quoted + "'";
}

void
print_failure_summary(FILE* out, const char* program, const LabelRunReport& report)
{
	for (const LabelFailure& failure : report.Failures()) {
		fprintf(out, "%s: %s: %s\n", program, quote_path(failure.path).c_str(),
			failure.reason.c_str());
	}
	fflush(out);
}
