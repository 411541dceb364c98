// The command line of huelabel: the command, its operands and the options
// every command shares, parsed the GNU way (options anywhere before "--").
#pragma once

#include <string>
#include <vector>

// Exit statuses: every file done, some file failed, the command line wrong.
enum { kExitOk = 0, kExitSomeFailed = 1, kExitUsage = 2 };

struct Options {
	std::string command;
	std::vector<std::string> operands;
	bool null = false;       // -0/--null: NUL-terminated output records
	bool json = false;       // --json
	bool quiet = false;      // -q: no per-file errors, warnings or progress
	bool trace = false;      // --trace: the engine's trace on standard output
	bool watch = false;      // find --watch
	bool help = false;
	bool version = false;
	bool haveFrom0 = false;
	std::string from0;       // --from0 FILE|-: NUL-separated paths to add
};

// Parses argv[1..]. False with `error` set for a usage error.
bool parse_command_line(int argc, char** argv, Options* options, std::string* error);

// The operands plus the paths read from --from0. False with `error` set when
// the list can't be read.
bool gather_paths(const Options& options, size_t firstOperand, std::vector<std::string>* paths,
	std::string* error);

// The text of --help.
const char* usage_text();
