// Parsing huelabel's command line and reading NUL-separated path lists.
#include "CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool parse_command_line(int argc, char** argv, Options* options, std::string* error)
{
	bool optionsEnded = false;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
			if (options->command.empty())
				options->command = arg;
			else
				options->operands.push_back(arg);
			continue;
		}
		if (arg == "--") {
			optionsEnded = true;
		} else if (arg == "-0" || arg == "--null") {
			options->null = true;
		} else if (arg == "--json") {
			options->json = true;
		} else if (arg == "-q" || arg == "--quiet") {
			options->quiet = true;
		} else if (arg == "--trace") {
			options->trace = true;
		} else if (arg == "--watch" || arg == "-w") {
			options->watch = true;
		} else if (arg == "-h" || arg == "--help") {
			options->help = true;
		} else if (arg == "--version") {
			options->version = true;
		} else if (arg == "--from0" || arg.rfind("--from0=", 0) == 0) {
			if (arg == "--from0") {
				if (i + 1 >= argc) {
					*error = "option '--from0' needs a file name (or - for standard input)";
					return false;
				}
				options->from0 = argv[++i];
			} else {
				options->from0 = arg.substr(strlen("--from0="));
			}
			options->haveFrom0 = true;
		} else {
			*error = "unknown option '" + arg + "'";
			return false;
		}
	}
	return true;
}

bool gather_paths(const Options& options, size_t firstOperand, std::vector<std::string>* paths,
	std::string* error)
{
	for (size_t i = firstOperand; i < options.operands.size(); i++)
		paths->push_back(options.operands[i]);
	if (!options.haveFrom0)
		return true;

	FILE* in = options.from0 == "-" ? stdin : fopen(options.from0.c_str(), "rb");
	if (in == NULL) {
		*error = options.from0 + ": " + strerror(errno);
		return false;
	}
	// Each path ends with a NUL; a last one without it counts too, empty
	// records (two NULs in a row) are skipped.
	std::string current;
	int c;
	while ((c = getc(in)) != EOF) {
		if (c == '\0') {
			if (!current.empty())
				paths->push_back(current);
			current.clear();
		} else {
			current.push_back(static_cast<char>(c));
		}
	}
	bool failed = ferror(in) != 0;
	if (in != stdin)
		fclose(in);
	if (failed) {
		*error = options.from0 + ": read error";
		return false;
	}
	if (!current.empty())
		paths->push_back(current);
	return true;
}

const char* usage_text()
{
	return
		"Usage: huelabel [OPTION]... COMMAND [ARGUMENT]...\n"
		"Set, clear, read and find the colour labels of files.\n"
		"\n"
		"Commands:\n"
		"  set LABEL FILE...        label the files (LABEL: a label's name, any case, or 1-7)\n"
		"  clear FILE...            take the label off the files\n"
		"  get FILE...              print each file's path, a tab and its label\n"
		"  find [LABEL] [PATH...]   print the labelled files under the paths (all volumes\n"
		"                           when none is given); with --watch, go on printing\n"
		"                           '+ path' and '- path' as files gain and lose the label\n"
		"  names                    print the seven labels: number, name, colour\n"
		"\n"
		"Options:\n"
		"  -0, --null               end output records with NUL instead of a newline\n"
		"      --from0 FILE|-       read NUL-separated file names from FILE (- : standard input)\n"
		"      --json               print get, find and names as JSON\n"
		"  -w, --watch              find: keep watching for changes (needs a label index)\n"
		"  -q, --quiet              no per-file errors, warnings or progress line\n"
		"      --trace              print the labelling engine's trace on standard output\n"
		"  -h, --help               print this help and exit\n"
		"      --version            print the version and exit\n"
		"  --                       end of options\n"
		"\n"
		"Exit status: 0 when every file succeeded, 1 when some failed, 2 for a usage error.\n"
		"Labels are named in the settings (Huemark's settings window); see huelabel(1).\n";
}
