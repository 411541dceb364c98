// `set` and `clear`: the files go into one refs message that the labelling
// engine consumes, exactly as the picker hands them over, so the files end
// up the same byte for byte.
#include <cstdio>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <String.h>

#include "AddLabel.h"
#include "Commands.h"
#include "LabelPalette.h"
#include "Labels.h"
#include "Output.h"
#include "Progress.h"
#include "QuietStdout.h"
#include "RemoveLabel.h"
#include "RunReport.h"

namespace {

struct Failure {
	std::string path;
	std::string reason;
};

// Runs the engine over `paths`; `slot` 0 removes the label.
int label_files(const Options& options, const std::vector<std::string>& paths, int slot,
	const LabelSettings& constSettings)
{
	LabelSettings settings = constSettings;
	std::vector<Failure> failures;

	// Not traversed, as the picker's command line does: a link goes in as
	// itself and the engine follows it when it opens the file.
	BMessage refs(B_REFS_RECEIVED);
	int32 files = 0;
	for (const std::string& path : paths) {
		BEntry entry(path.c_str(), false);
		entry_ref ref;
		if (entry.InitCheck() != B_OK || !entry.Exists() || entry.GetRef(&ref) != B_OK) {
			status_t status = entry.InitCheck() != B_OK ? entry.InitCheck() : B_ENTRY_NOT_FOUND;
			failures.push_back({path, status_text(status)});
			continue;
		}
		refs.AddRef("refs", &ref);
		files++;
	}

	LabelRunReport report;
	ProgressLine progress(files, !options.quiet);
	report.onFileDone = [&](int32 done) { progress.Update(done); };
	{
		// The engine prints its trace with printf; standard output is
		// pointed at /dev/null for the run unless --trace asked for it.
		QuietStdout quiet(!options.trace);
		if (files > 0 || options.trace) {
			if (slot == 0) {
				printf("<remove>\n");
				RemoveLabel(&refs, settings.doModify, &report);
				printf("</remove>\n");
			} else {
				BString label(label_slot_name(&settings.message, slot));
				printf("<add>\n");
				AddLabel(&refs, &label, settings.doTint, settings.doModify, &settings.message,
					&report);
				printf("</add>\n");
			}
		}
	}
	progress.Finish();

	for (const LabelFailure& failure : report.Failures())
		failures.push_back({failure.path, failure.reason});
	if (!options.quiet) {
		NameWriter err(stderr, false);
		for (const Failure& failure : failures)
			fprintf(stderr, "huelabel: %s: %s\n", err.Show(failure.path).c_str(),
				failure.reason.c_str());
	}
	return failures.empty() ? kExitOk : kExitSomeFailed;
}

bool collect(const Options& options, size_t first, std::vector<std::string>* paths)
{
	std::string error;
	if (!gather_paths(options, first, paths, &error)) {
		fprintf(stderr, "huelabel: %s\n", error.c_str());
		return false;
	}
	return true;
}

}  // namespace

int run_set(const Options& options)
{
	if (options.operands.empty()) {
		fprintf(stderr, "huelabel: set needs a label and files (huelabel set LABEL FILE...)\n");
		return kExitUsage;
	}
	LabelSettings settings;
	load_label_settings(&settings, options.trace);
	int slot = find_label_slot(settings.message, options.operands[0]);
	if (slot == 0) {
		fprintf(stderr, "huelabel: %s\n",
			unknown_label_error(settings.message, options.operands[0]).c_str());
		return kExitUsage;
	}
	std::vector<std::string> paths;
	if (!collect(options, 1, &paths))
		return kExitSomeFailed;
	if (paths.empty() && !options.haveFrom0) {
		fprintf(stderr, "huelabel: set needs files (huelabel set LABEL FILE...)\n");
		return kExitUsage;
	}
	return label_files(options, paths, slot, settings);
}

int run_clear(const Options& options)
{
	std::vector<std::string> paths;
	if (!collect(options, 0, &paths))
		return kExitSomeFailed;
	if (paths.empty() && !options.haveFrom0) {
		fprintf(stderr, "huelabel: clear needs files (huelabel clear FILE...)\n");
		return kExitUsage;
	}
	LabelSettings settings;
	load_label_settings(&settings, options.trace);
	return label_files(options, paths, 0, settings);
}
