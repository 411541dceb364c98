// huelabel: the labels from scripts and terminals. Labelling goes through
// the same engine as the picker, with the same settings.
#include <cstdio>

#include <StdoutBuffering.h>
#include <cstring>
#include <string>

#include "Commands.h"
#include "CommandLine.h"
#include "Labels.h"

int main(int argc, char** argv)
{
	Options options;
	std::string error;
	if (!parse_command_line(argc, argv, &options, &error)) {
		fprintf(stderr, "huelabel: %s\nTry 'huelabel --help'.\n", error.c_str());
		return kExitUsage;
	}
	if (options.help) {
		fputs(usage_text(), stdout);
		return kExitOk;
	}
	if (options.version) {
		printf("huelabel %s\n", HUEMARK_VERSION);
		return kExitOk;
	}
	// Line by line on a terminal; through a pipe in blocks, which the engine
	// flushes after each file and find --watch after each line.
	platform::set_stdout_buffering();

	const std::string& command = options.command;
	if (options.watch && command != "find") {
		fprintf(stderr, "huelabel: --watch goes with find only\n");
		return kExitUsage;
	}
	if (command == "set")
		return run_set(options);
	if (command == "clear")
		return run_clear(options);
	if (command == "get")
		return run_get(options);
	if (command == "find")
		return run_find(options);
	if (command == "names")
		return run_names(options);
	if (command.empty())
		fprintf(stderr, "huelabel: no command given\n");
	else
		fprintf(stderr, "huelabel: unknown command '%s'\n", command.c_str());
	fprintf(stderr, "Try 'huelabel --help'.\n");
	return kExitUsage;
}
