// UTF-8 decoding shared by the whole platform: text drawing, key input and
// the checks that decide whether a value is text. One decoder, one rule for
// malformed input, one rule for what the caret steps over.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Decodes one UTF-8 character and advances `p`; malformed bytes come back
// as U+FFFD, one byte at a time.
uint32 next_utf8(const char** p, const char* end);

// User-perceived characters (grapheme clusters) for caret movement and
// deletion: a base with its combining marks, variation selectors and emoji
// modifiers, emoji joined by U+200D, flag pairs, keycaps. A simplified form
// of the Unicode rules that covers the scripts and emoji the programs show;
// Hangul jamo sequences and Indic conjuncts step by code point.
int32 next_grapheme(const char* text, int32 length, int32 offset);
int32 previous_grapheme(const char* text, int32 length, int32 offset);

}  // namespace platform
