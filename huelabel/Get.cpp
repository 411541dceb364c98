// `get`: each file's path and label.
#include <cstdio>
#include <string>
#include <vector>

#include <Errors.h>

#include "Commands.h"
#include "FileLabel.h"
#include "Output.h"

int run_get(const Options& options)
{
	std::vector<std::string> paths;
	std::string error;
	if (!gather_paths(options, 0, &paths, &error)) {
		fprintf(stderr, "huelabel: %s\n", error.c_str());
		return kExitSomeFailed;
	}
	if (paths.empty() && !options.haveFrom0) {
		fprintf(stderr, "huelabel: get needs files (huelabel get FILE...)\n");
		return kExitUsage;
	}

	NameWriter out(stdout, options.null);
	NameWriter err(stderr, false);
	int status = kExitOk;
	bool first = true;
	if (options.json)
		printf("[");
	for (const std::string& path : paths) {
		std::string label;
		bool labelled;
		status_t read = read_file_label(path.c_str(), &label, &labelled);
		if (read != B_OK) {
			if (!options.quiet)
				fprintf(stderr, "huelabel: %s: %s\n", err.Show(path).c_str(), status_text(read));
			status = kExitSomeFailed;
			continue;
		}
		if (options.json) {
			printf("%s{\"path\":%s,\"label\":%s}", first ? "" : ",", json_string(path).c_str(),
				labelled ? json_string(label).c_str() : "null");
			first = false;
		} else if (options.null) {
			// Two NUL-terminated fields per file: the path, then the label.
			out.EndRecord(path);
			out.EndRecord(labelled ? label : "");
		} else {
			out.EndRecord(out.Show(path) + "\t" + (labelled ? out.Show(label) : ""));
		}
	}
	if (options.json)
		printf("]\n");
	return status;
}
