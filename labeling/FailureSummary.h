// The lines that tell a user which files of a labelling run failed, for the
// programs that label: one line per file on standard error, its name quoted
// so that any name (a newline in it, bytes that are not UTF-8) reads back
// unambiguously.
#pragma once

#include <cstdio>
#include <string>

class LabelRunReport;

// `path` between single quotes when it is printable UTF-8 ('it'\''s' for a
// quote inside); otherwise in the $'…' form, with \n, \t, \r, \\, \' and
// \xHH for every other byte that is a control character or not part of
// well-formed UTF-8. Both forms read back as the same bytes in bash, ksh
// and zsh (and shells of POSIX.1-2024), the form users copy from.
std::string quote_path(const std::string& path);

// "<program>: <quoted path>: <reason>\n" for each failure of `report`, in
// the order the files were processed. Nothing for a run without failures.
void print_failure_summary(FILE* out, const char* program, const LabelRunReport& report);
