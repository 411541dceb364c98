// Finding and opening one of our modules (the font module, the Wayland
// display backend): shared objects of ours that a program loads with dlopen
// so that it links none of their libraries.
//
// A program that runs from the build tree takes the module built with it;
// otherwise the module is looked for in the installed module folder
// relative to the program's own folder (so a staged install finds its
// own), then at the path it was meant to be installed at. An environment
// variable (tests) names another file instead.
//
// Threads: any thread; the caller keeps the handle for the process's life.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Opens `file` (a module's name, "huemark-fonts.so") with RTLD_NOW and
// RTLD_LOCAL from the first place that holds one that loads, or the file
// `overrideVariable` names when that is set and not empty. NULL when none
// loads; `reasons` then gets dlerror's words for each file tried, which
// name the file.
void* open_module(const char* file, const char* overrideVariable, std::vector<std::string>* reasons);

}  // namespace platform
