// UTF-8 decoding shared by the whole platform: text drawing, key input and
// the checks that decide whether a value is text. One decoder, one rule for
// malformed input.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Decodes one UTF-8 character and advances `p`; malformed bytes come back
// as U+FFFD, one byte at a time.
uint32 next_utf8(const char** p, const char* end);

}  // namespace platform
