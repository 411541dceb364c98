// Quoting names for terminals and JSON.
#include "Output.h"

#include <unistd.h>

#include <Utf8.h>

namespace {

// The length of the well-formed character at text[i] (the platform's
// UTF-8 rule), 0 when there is none; its value in *code.
size_t utf8_length(const std::string& text, size_t i, unsigned int* code = nullptr)
{
	uint32 value = 0;
	int32 length = platform::utf8_character_length(text.data() + i, text.data() + text.size(), &value);
	if (code != nullptr)
		*code = value;
	return (size_t)length;
}

bool is_control(unsigned int code)
{
	return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
}

void append_hex(std::string* out, const char* prefix, unsigned int value, int digits)
{
	char buffer[16];
	snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
	*out += buffer;
}

}  // namespace

bool is_plain_text(const std::string& text)
{
	for (size_t i = 0; i < text.size();) {
		unsigned int code = 0;
		size_t length = utf8_length(text, i, &code);
		if (length == 0 || is_control(code))
			return false;
		i += length;
	}
	return true;
}

std::string shell_quoted(const std::string& text)
{
	if (is_plain_text(text))
		return text;
	std::string out = "$'";
	for (size_t i = 0; i < text.size();) {
		unsigned int code = 0;
		size_t length = utf8_length(text, i, &code);
		if (length == 0 || is_control(code)) {
			unsigned char c = static_cast<unsigned char>(text[i]);
			if (c == '\n')
				out += "\\n";
			else if (c == '\t')
				out += "\\t";
			else if (c == '\r')
				out += "\\r";
			else
				append_hex(&out, "\\x", c, 2);
			// A control character of two bytes (C1) is written byte by byte.
			i += 1;
			if (length == 2 && code >= 0x80) {
				append_hex(&out, "\\x", static_cast<unsigned char>(text[i]), 2);
				i += 1;
			}
			continue;
		}
		if (text[i] == '\\' || text[i] == '\'')
			out += '\\';
		out.append(text, i, length);
		i += length;
	}
	return out + "'";
}

std::string json_string(const std::string& text)
{
	std::string out = "\"";
	for (size_t i = 0; i < text.size();) {
		size_t length = utf8_length(text, i);
		if (length == 0) {
			append_hex(&out, "\\u", 0xDC00 | static_cast<unsigned char>(text[i]), 4);
			i++;
			continue;
		}
		char c = text[i];
		if (c == '"' || c == '\\') {
			out += '\\';
			out += c;
		} else if (c == '\n') {
			out += "\\n";
		} else if (c == '\t') {
			out += "\\t";
		} else if (length == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) {
			append_hex(&out, "\\u", static_cast<unsigned char>(c), 4);
		} else {
			out.append(text, i, length);
		}
		i += length;
	}
	return out + "\"";
}

NameWriter::NameWriter(FILE* stream, bool nullSeparated)
	:
	fStream(stream),
	fNull(nullSeparated),
	fTerminal(isatty(fileno(stream)) == 1)
{
}

std::string NameWriter::Show(const std::string& name) const
{
	return fTerminal && !fNull ? shell_quoted(name) : name;
}

void NameWriter::EndRecord(const std::string& record, bool flush) const
{
	fwrite(record.data(), 1, record.size(), fStream);
	fputc(fNull ? '\0' : '\n', fStream);
	if (flush || fTerminal)
		fflush(fStream);
}
