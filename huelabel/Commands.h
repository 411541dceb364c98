// huelabel's commands; each returns the process's exit status.
#pragma once

#include "CommandLine.h"

int run_set(const Options& options);
int run_clear(const Options& options);
int run_get(const Options& options);
int run_find(const Options& options);
