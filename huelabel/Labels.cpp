// Label names from the settings, and the `names` command.
#include "Labels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <unistd.h>

#include <Errors.h>

#include "ErrorCheck.h"
#include "LabelPalette.h"
#include "Output.h"
#include "Settings.h"

void load_label_settings(LabelSettings* settings, bool trace)
{
	status_t status = load_settings_file(&settings->message);
	if (status != B_OK && trace)
		error_check("file.SetTo() ", status);
	else if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		fprintf(stderr, "huelabel: the settings can't be read (%s); using the default names\n",
			status_text(status));
	settings->doTint = settings_do_tint(&settings->message);
	settings->doModify = settings_do_modify(&settings->message);
}

int find_label_slot(const BMessage& settings, const std::string& text)
{
	if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kLabelSlotCount)
		return text[0] - '0';
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		if (strcasecmp(label_slot_name(&settings, slot), text.c_str()) == 0)
			return slot;
	}
	return 0;
}

std::string unknown_label_error(const BMessage& settings, const std::string& text)
{
	std::string error = "unknown label " + shell_quoted(text) + "; the labels are:";
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		error += slot == 1 ? " " : ", ";
		error += std::to_string(slot) + " " + shell_quoted(label_slot_name(&settings, slot));
	}
	return error;
}

std::string label_color_text(int slot)
{
	rgb_color color = label_slot_color(slot);
	char text[8];
	snprintf(text, sizeof text, "#%02x%02x%02x", color.red, color.green, color.blue);
	return text;
}

namespace {

// A two-cell swatch in the slot's colour: 24-bit colour where the terminal
// says it has it, the nearest of the 256-colour cube otherwise.
std::string swatch(int slot)
{
	rgb_color color = label_slot_color(slot);
	const char* colorTerm = getenv("COLORTERM");
	char text[64];
	if (colorTerm != NULL && (strcmp(colorTerm, "truecolor") == 0 || strcmp(colorTerm, "24bit") == 0)) {
		snprintf(text, sizeof text, "\033[48;2;%d;%d;%dm  \033[0m", color.red, color.green,
			color.blue);
	} else {
		auto level = [](uint8 v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
		int index = 16 + 36 * level(color.red) + 6 * level(color.green) + level(color.blue);
		snprintf(text, sizeof text, "\033[48;5;%dm  \033[0m", index);
	}
	return text;
}

bool colour_terminal()
{
	const char* term = getenv("TERM");
	return isatty(STDOUT_FILENO) == 1 && getenv("NO_COLOR") == NULL && term != NULL
		&& strcmp(term, "dumb") != 0;
}

}  // namespace

int run_names(const Options& options)
{
	if (!options.operands.empty()) {
		fprintf(stderr, "huelabel: names takes no arguments\n");
		return kExitUsage;
	}
	LabelSettings settings;
	load_label_settings(&settings, options.trace);
	NameWriter out(stdout, options.null);
	if (options.json) {
		printf("[");
		for (int slot = 1; slot <= kLabelSlotCount; slot++) {
			printf("%s{\"number\":%d,\"name\":%s,\"color\":\"%s\"}", slot == 1 ? "" : ",", slot,
				json_string(label_slot_name(&settings.message, slot)).c_str(),
				label_color_text(slot).c_str());
		}
		printf("]\n");
		return kExitOk;
	}
	bool swatches = colour_terminal() && !options.null;
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		std::string record = std::to_string(slot) + "\t"
			+ out.Show(label_slot_name(&settings.message, slot)) + "\t" + label_color_text(slot);
		if (swatches)
			record += "\t" + swatch(slot);
		out.EndRecord(record);
	}
	return kExitOk;
}
