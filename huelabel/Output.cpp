// Quoting names for terminals and JSON.
#include "Output.h"

#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when invalid.
size_t utf8_length(const std::string& text, size_t i)
{
	unsigned char c = static_cast<unsigned char>(text[i]);
	size_t length;
	unsigned int code;
	if (c < 0x80)
		return 1;
	if (c >= 0xC2 && c <= 0xDF) {
		length = 2;
		code = c & 0x1F;
	} else if (c >= 0xE0 && c <= 0xEF) {
		length = 3;
		code = c & 0x0F;
	} else if (c >= 0xF0 && c <= 0xF4) {
		length = 4;
		code = c & 0x07;
	} else {
		return 0;
	}
	if (i + length > text.size())
		return 0;
	for (size_t k = 1; k < length; k++) {
		unsigned char next = static_cast<unsigned char>(text[i + k]);
		if ((next & 0xC0) != 0x80)
			return 0;
		code = (code << 6) | (next & 0x3F);
	}
	// Overlong forms, surrogates and values beyond U+10FFFF are invalid.
	if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
		|| (code >= 0xD800 && code <= 0xDFFF))
		return 0;
	return length;
}

unsigned int utf8_code(const std::string& text, size_t i, size_t length)
{
	unsigned char c = static_cast<unsigned char>(text[i]);
	unsigned int code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
	for (size_t k = 1; k < length; k++)
		code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
	return code;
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
		size_t length = utf8_length(text, i);
		if (length == 0 || is_control(utf8_code(text, i, length)))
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
		size_t length = utf8_length(text, i);
		unsigned int code = length ? utf8_code(text, i, length) : 0;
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
