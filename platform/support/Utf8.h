// UTF-8 for the whole platform: text drawing, key input, caret movement,
// word wrap and the checks that decide whether a value is text. One rule
// for what is well formed, used by every caller:
//
// - A well-formed character is the shortest encoding of a Unicode scalar
//   value: U+0000 to U+10FFFF without the surrogates U+D800 to U+DFFF.
//   Overlong forms (C0 AF for '/'), encoded surrogates (ED A0 80), values
//   past U+10FFFF (F4 90 80 80 and up), stray continuation bytes, bytes F5
//   to FF and sequences cut short are not.
// - Validating (is_valid_utf8) refuses any of these.
// - Decoding (next_utf8) never fails: each byte that does not start a
//   well-formed character becomes one U+FFFD, and decoding resumes at the
//   next byte. Caret steps (utf8_next_offset, utf8_previous_offset) move by
//   the same units, so the caret never stops inside a character that is
//   drawn as one glyph, and crosses a bad byte as the one U+FFFD it shows.
//
// Caret movement and deletion in text controls go by grapheme clusters
// (next_grapheme, previous_grapheme), built on the same decoding units.
#pragma once

#include <cstddef>
#include <string>

#include <SupportDefs.h>

namespace platform {

constexpr uint32 kReplacementCharacter = 0xfffd;

// The length (1 to 4) of the well-formed character at `p`, none of whose
// bytes lie at or past `end`, with its value in *code when given; 0 when
// the bytes there are not a well-formed character.
int32 utf8_character_length(const char* p, const char* end, uint32* code = nullptr);

// Decodes one character and advances `p`: U+FFFD and one byte for each
// byte that does not start a well-formed character. `*p` must be < end.
uint32 next_utf8(const char** p, const char* end);

// True when all `length` bytes are well-formed characters (NUL included).
bool is_valid_utf8(const char* text, size_t length);

// The offset of the next and previous decoding unit around `offset` in
// `text` of `length` bytes, clamped to 0 and `length`.
int32 utf8_next_offset(const char* text, int32 length, int32 offset);
int32 utf8_previous_offset(const char* text, int32 length, int32 offset);

// The start of the decoding unit that holds the byte at `offset` (the
// offset itself when it starts one, or is `length`).
int32 utf8_unit_start(const char* text, int32 length, int32 offset);

// True for bytes 80 to BF, which only ever continue a character.
inline bool is_utf8_continuation(uint8 byte)
{
	return (byte & 0xc0) == 0x80;
}

// Appends the encoding of `code`; a surrogate or a value past U+10FFFF
// appends U+FFFD instead, so the result is always well formed.
void append_utf8(std::string* out, uint32 code);

// User-perceived characters (grapheme clusters) for caret movement and
// deletion: a base with its combining marks, variation selectors and emoji
// modifiers, emoji joined by U+200D, flag pairs, keycaps. A simplified form
// of the Unicode rules that covers the scripts and emoji the programs show;
// Hangul jamo sequences and Indic conjuncts step by code point.
int32 next_grapheme(const char* text, int32 length, int32 offset);
int32 previous_grapheme(const char* text, int32 length, int32 offset);

}  // namespace platform
