// How the programs' standard output is buffered: line by line on a
// terminal, so a person sees each trace line as it happens; in blocks
// otherwise (a pipe, a file), the places that wait or end a unit of work
// flushing it (each labelled file, a looper about to sleep, exit).
#pragma once

namespace platform {

// Called once at the start of main, before anything is printed.
void set_stdout_buffering();

}  // namespace platform
