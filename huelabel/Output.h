// How huelabel writes names: raw bytes into pipes, shell-quoted on a
// terminal when a name holds control characters or invalid UTF-8, and JSON
// strings that keep every byte.
#pragma once

#include <cstdio>
#include <string>

// True when `text` is valid UTF-8 without control characters (C0, DEL, C1).
bool is_plain_text(const std::string& text);

// `text` itself when plain; otherwise $'...' quoting as bash reads it back
// (\n, \t, \\, \', \xHH for the other control bytes and every byte of an
// invalid UTF-8 sequence).
std::string shell_quoted(const std::string& text);

// A JSON string literal. Bytes that are not valid UTF-8 become the lone
// surrogates U+DC80…U+DCFF (the "surrogateescape" convention), so a reader
// can recover the exact bytes of a file name.
std::string json_string(const std::string& text);

// One stream's way of printing names: quoted when it is a terminal (and not
// NUL-separated), raw otherwise.
class NameWriter {
public:
	NameWriter(FILE* stream, bool nullSeparated);
	std::string Show(const std::string& name) const;
	// Writes `record` (already shown) and the separator, then flushes when
	// the stream is a terminal or a pipe read as things happen.
	void EndRecord(const std::string& record, bool flush = false) const;
	bool IsTerminal() const { return fTerminal; }

private:
	FILE* fStream;
	bool fNull;
	bool fTerminal;
};
