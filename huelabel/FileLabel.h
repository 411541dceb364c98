// Reading a file's label as the engine wrote it: META:label, a string whose
// trailing NUL is not part of the name.
#pragma once

#include <string>

#include <SupportDefs.h>

// B_OK when the file was read: `labelled` says whether it has a label and
// `label` holds it. Otherwise the status of finding, opening or reading the
// file (B_ENTRY_NOT_FOUND: no such file). Links are followed, as the engine
// follows them when it labels.
status_t read_file_label(const char* path, std::string* label, bool* labelled);
