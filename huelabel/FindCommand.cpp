// `find` and `find --watch`: the labelled files under the roots, then, when
// watching, one line per file that gains or loses the label, posted by the
// platform's live queries to a looper of ours.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <Volume.h>

#include "Commands.h"
#include "Find.h"
#include "LabelPalette.h"
#include "Labels.h"
#include "Output.h"

namespace {

// Prints the results in the chosen form. Called from the main thread for
// the current set and from the watcher's looper thread for the changes,
// never both at once (the looper runs only after the current set is out).
class ResultPrinter {
public:
	explicit ResultPrinter(const Options& options)
		:
		fOptions(options),
		fOut(stdout, options.null)
	{
	}

	void Found(const std::string& path, const std::string& label)
	{
		if (fOptions.json && !fOptions.watch) {
			printf("%s{\"path\":%s,\"label\":%s}", fCount == 0 ? "" : ",",
				json_string(path).c_str(), json_string(label).c_str());
		} else if (fOptions.json) {
			printf("{\"path\":%s,\"label\":%s}\n", json_string(path).c_str(),
				json_string(label).c_str());
			fflush(stdout);
		} else {
			fOut.EndRecord(fOut.Show(path), fOptions.watch);
		}
		fCount++;
	}

	void Changed(char sign, const std::string& path)
	{
		if (fOptions.json) {
			printf("{\"change\":\"%c\",\"path\":%s}\n", sign, json_string(path).c_str());
			fflush(stdout);
		} else {
			fOut.EndRecord(std::string(1, sign) + " " + fOut.Show(path), true);
		}
	}

	void Begin() { if (fOptions.json && !fOptions.watch) printf("["); }
	void End() { if (fOptions.json && !fOptions.watch) printf("]\n"); fflush(stdout); }

private:
	const Options& fOptions;
	NameWriter fOut;
	int fCount = 0;
};

// Receives the live queries' B_QUERY_UPDATE and prints each change that
// falls under the root its query watches. Runs on its own looper thread;
// the roots are fixed before it starts.
class WatchLooper : public BLooper {
public:
	WatchLooper(ResultPrinter* printer, std::vector<SearchRoot> roots)
		:
		BLooper("huelabel watch"),
		fPrinter(printer),
		fRoots(std::move(roots))
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_QUERY_UPDATE) {
			BLooper::MessageReceived(message);
			return;
		}
		// The update carries the entry's path: a ref made of the device,
		// directory and name alone can't be resolved on Linux.
		int32 opcode, device;
		const char* path;
		if (message->FindInt32("opcode", &opcode) != B_OK
			|| message->FindInt32("device", &device) != B_OK
			|| message->FindString("path", &path) != B_OK)
			return;
		std::string real = path;
		for (const SearchRoot& root : fRoots) {
			if (root.device != device)
				continue;
			if (real != root.real && real.compare(0, root.real.size() + 1,
					root.real == "/" ? "/" : root.real + "/") != 0)
				continue;
			fPrinter->Changed(opcode == B_ENTRY_CREATED ? '+' : '-', shown_path(root, real));
			return;
		}
	}

private:
	ResultPrinter* fPrinter;
	std::vector<SearchRoot> fRoots;
};

}  // namespace

int run_find(const Options& options)
{
	LabelSettings settings;
	load_label_settings(&settings, options.trace);

	// A first operand that names a label (and is not written as a path,
	// with a slash) is the label; the rest are paths.
	LabelFilter filter;
	size_t firstPath = 0;
	if (!options.operands.empty() && options.operands[0].find('/') == std::string::npos) {
		int slot = find_label_slot(settings.message, options.operands[0]);
		if (slot != 0) {
			filter.any = false;
			filter.label = label_slot_name(&settings.message, slot);
			firstPath = 1;
		}
	}
	std::vector<std::string> paths;
	std::string error;
	if (!gather_paths(options, firstPath, &paths, &error)) {
		fprintf(stderr, "huelabel: %s\n", error.c_str());
		return kExitSomeFailed;
	}
	std::vector<SearchRoot> roots;
	if (!search_roots(paths, &roots, &error)) {
		fprintf(stderr, "huelabel: %s\n", error.c_str());
		return kExitSomeFailed;
	}

	// Signals are taken by sigwait below; blocked before any thread starts,
	// so every thread of the process inherits the mask.
	sigset_t stopSignals;
	sigemptyset(&stopSignals);
	sigaddset(&stopSignals, SIGINT);
	sigaddset(&stopSignals, SIGTERM);
	sigaddset(&stopSignals, SIGHUP);
	if (options.watch)
		pthread_sigmask(SIG_BLOCK, &stopSignals, NULL);

	ResultPrinter printer(options);
	WatchLooper* looper = options.watch ? new WatchLooper(&printer, roots) : NULL;
	std::vector<std::unique_ptr<BQuery>> liveQueries;
	int status = kExitOk;
	NameWriter err(stderr, false);

	printer.Begin();
	for (const SearchRoot& root : roots) {
		if (options.watch && root.indexed) {
			// The live query gives the current set and then the changes.
			auto query = std::make_unique<BQuery>();
			BVolume volume(root.device);
			query->SetVolume(&volume);
			query->SetPredicate(label_predicate(filter).c_str());
			query->SetTarget(BMessenger(NULL, looper));
			if (query->Fetch() != B_OK) {
				fprintf(stderr, "huelabel: %s: the label index can't be queried\n",
					err.Show(root.shown).c_str());
				status = kExitSomeFailed;
				continue;
			}
			liveQueries.push_back(std::move(query));
		} else if (options.watch && !options.quiet) {
			fprintf(stderr, "huelabel: %s: the volume has no label index; changes there are not "
				"watched (create one with HuemarkIndexer)\n", err.Show(root.shown).c_str());
		}
		status_t searched = search_root(root, filter, [&](const std::string& path,
			const std::string& label) { printer.Found(path, label); });
		if (searched != B_OK) {
			if (!options.quiet)
				fprintf(stderr, "huelabel: %s: %s\n", err.Show(root.shown).c_str(),
					status_text(searched));
			status = kExitSomeFailed;
		}
	}
	printer.End();

	if (!options.watch)
		return status;
	if (liveQueries.empty()) {
		fprintf(stderr, "huelabel: nothing to watch: no volume searched has a label index\n");
		delete looper;
		return kExitSomeFailed;
	}
	looper->Run();
	int signal = 0;
	sigwait(&stopSignals, &signal);
	liveQueries.clear();
	if (looper->Lock())
		looper->Quit();
	return status;
}
