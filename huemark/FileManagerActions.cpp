// Writing and removing the file managers' "Label…" entries for the user.
#include "FileManagerActions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>
#include <FileContents.h>

#include "ActionTemplates.h"
#include "ThunarActions.h"

namespace actions {

namespace {

// How a file manager reads the command out of its action file: through a
// shell or GLib's shell parser (single quotes), or by the desktop-entry
// rules for Exec (double quotes).
enum class Quoting { kShell, kDesktopEntry, kThunarXml };

struct ActionFile {
	const char* manager;
	std::string path;
	const char* templateText;
	const char* variablePrefix;  // the scripts' environment variables
	mode_t mode;
	Quoting quoting;
};

std::string home()
{
	const char* value = getenv("HOME");
	return value != NULL ? value : "";
}

std::string xdg_dir(const char* variable, const char* fallback)
{
	const char* value = getenv(variable);
	// The base-directory rules ignore relative values.
	if (value != NULL && value[0] == '/')
		return value;
	return home() + fallback;
}

std::vector<ActionFile> action_files()
{
	std::string data = data_home(), config = config_home();
	return {
		{"Nemo", data + "/nemo/actions/huemark.nemo_action", kNemoAction, "", 0644, Quoting::kShell},
		{"Caja", config + "/caja/scripts/Label…", kScript, "CAJA", 0755, Quoting::kShell},
		{"Nautilus", data + "/nautilus/scripts/Label…", kScript, "NAUTILUS", 0755, Quoting::kShell},
		{"PCManFM", data + "/file-manager/actions/huemark.desktop", kFileManagerAction, "", 0644,
			Quoting::kDesktopEntry},
		// Plasma 6 runs a service menu from a user's folder only when the
		// file is executable.
		{"Dolphin (Plasma 6)", data + "/kio/servicemenus/huemark.desktop", kServiceMenu, "", 0755,
			Quoting::kDesktopEntry},
		{"Dolphin (Plasma 5)", data + "/kservices5/ServiceMenus/huemark.desktop", kServiceMenu, "", 0644,
			Quoting::kDesktopEntry},
	};
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// huemark_command() only returns names made of characters that need no
// escaping beyond quotes around a space.
std::string quoted(const std::string& command, Quoting quoting)
{
	if (command.find(' ') == std::string::npos)
		return command;
	if (quoting == Quoting::kDesktopEntry)
		return "\"" + command + "\"";
	return "'" + command + "'";
}

std::string fill(const char* templateText, const std::string& command, Quoting quoting,
	const char* prefix)
{
	std::string text = replace_all(templateText, "@HUEMARK@", quoted(command, quoting));
	return replace_all(text, "@PREFIX@", prefix);
}

// Whether the file is there to be read: a file that opens but cannot be
// read (a folder) counts as present, with nothing of ours in it.
bool read_file(const std::string& path, std::string* contents)
{
	bool opened = false;
	platform::read_file_contents(path.c_str(), contents, &opened);
	return opened;
}

status_t make_parents(const std::string& path)
{
	for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
		std::string folder = path.substr(0, slash);
		if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
			return status_from_errno(errno);
	}
	return B_OK;
}

status_t write_file(const std::string& path, const std::string& contents, mode_t mode)
{
	status_t status = make_parents(path);
	if (status != B_OK)
		return status;
	std::string temporary = path + ".huemark-new";
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
	if (fd < 0)
		return status_from_errno(errno);
	bool ok = write(fd, contents.data(), contents.size()) == (ssize_t)contents.size();
	int savedErrno = errno;
	ok = fchmod(fd, mode) == 0 && ok;
	if (close(fd) != 0 && ok) {
		ok = false;
		savedErrno = errno;
	}
	if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
		status_t error = status_from_errno(ok ? errno : savedErrno);
		unlink(temporary.c_str());
		return error != B_OK ? error : B_IO_ERROR;
	}
	return B_OK;
}

}  // namespace

std::string config_home()
{
	return xdg_dir("XDG_CONFIG_HOME", "/.config");
}

std::string data_home()
{
	return xdg_dir("XDG_DATA_HOME", "/.local/share");
}

std::string huemark_command()
{
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return "Huemark";
	self[length] = '\0';
	struct stat own;
	if (stat(self, &own) != 0)
		return "Huemark";
	const char* path = getenv("PATH");
	std::string folders = path != NULL ? path : "";
	size_t start = 0;
	while (start <= folders.size()) {
		size_t end = folders.find(':', start);
		if (end == std::string::npos)
			end = folders.size();
		std::string folder = folders.substr(start, end - start);
		start = end + 1;
		if (folder.empty())
			folder = ".";
		struct stat found;
		std::string candidate = folder + "/Huemark";
		if (stat(candidate.c_str(), &found) == 0 && access(candidate.c_str(), X_OK) == 0) {
			// The first Huemark on PATH is what a name would run.
			if (found.st_dev == own.st_dev && found.st_ino == own.st_ino)
				return "Huemark";
			break;
		}
	}
	for (ssize_t i = 0; i < length; i++) {
		unsigned char c = (unsigned char)self[i];
		bool plain = c >= 0x80 || isalnum(c) || strchr("/._+-, ", c) != NULL;
		if (!plain)
			return "";
	}
	return self;
}

status_t install_actions(const std::string& command, FILE* report)
{
	if (command.empty())
		return B_BAD_VALUE;
	status_t result = B_OK;
	for (const ActionFile& file : action_files()) {
		std::string wanted = fill(file.templateText, command, file.quoting, file.variablePrefix);
		std::string present;
		if (read_file(file.path, &present)) {
			if (present.find(kMarker) == std::string::npos) {
				fprintf(report, "%s: left alone, not written by Huemark: %s\n", file.manager,
					file.path.c_str());
				if (result == B_OK)
					result = B_FILE_EXISTS;
				continue;
			}
			struct stat info;
			if (present == wanted && stat(file.path.c_str(), &info) == 0
				&& (info.st_mode & 07777) == file.mode) {
				fprintf(report, "%s: already in place: %s\n", file.manager, file.path.c_str());
				continue;
			}
		}
		status_t status = write_file(file.path, wanted, file.mode);
		if (status != B_OK) {
			fprintf(report, "%s: cannot write %s: %s\n", file.manager, file.path.c_str(),
				status_text(status));
			if (result == B_OK)
				result = status;
			continue;
		}
		fprintf(report, "%s: installed %s\n", file.manager, file.path.c_str());
	}

	std::string uca = config_home() + "/Thunar/uca.xml";
	std::string action = fill(kThunarAction, command, Quoting::kThunarXml, "");
	bool changed = false;
	status_t status = make_parents(uca);
	if (status == B_OK)
		status = thunar_merge_action(uca, action, &changed);
	if (status != B_OK) {
		fprintf(report, "Thunar: cannot merge into %s: %s\n", uca.c_str(),
			status == B_BAD_DATA ? "not a Thunar action list" : status_text(status));
		if (result == B_OK)
			result = status;
	} else if (changed) {
		fprintf(report, "Thunar: merged into %s\n", uca.c_str());
	} else {
		fprintf(report, "Thunar: already in place: %s\n", uca.c_str());
	}
	return result;
}

status_t remove_actions(FILE* report)
{
	status_t result = B_OK;
	for (const ActionFile& file : action_files()) {
		std::string present;
		if (!read_file(file.path, &present))
			continue;
		if (present.find(kMarker) == std::string::npos) {
			fprintf(report, "%s: left alone, not written by Huemark: %s\n", file.manager,
				file.path.c_str());
			continue;
		}
		if (unlink(file.path.c_str()) != 0) {
			status_t status = status_from_errno(errno);
			fprintf(report, "%s: cannot remove %s: %s\n", file.manager, file.path.c_str(),
				status_text(status));
			if (result == B_OK)
				result = status;
			continue;
		}
		fprintf(report, "%s: removed %s\n", file.manager, file.path.c_str());
	}

	std::string uca = config_home() + "/Thunar/uca.xml";
	bool changed = false;
	status_t status = thunar_remove_action(uca, &changed);
	if (status != B_OK) {
		fprintf(report, "Thunar: cannot update %s: %s\n", uca.c_str(),
			status == B_BAD_DATA ? "not a Thunar action list" : status_text(status));
		if (result == B_OK)
			result = status;
	} else if (changed) {
		fprintf(report, "Thunar: removed from %s\n", uca.c_str());
	}
	return result;
}

}  // namespace actions
