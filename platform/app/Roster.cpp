// BRoster: launching by signature; see Roster.h.
#include "Roster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <FileContents.h>
#include <Message.h>
#include <TypeDatabase.h>
#include <XdgDirectories.h>

#include "LaunchChannel.h"
#include "LaunchEnvironment.h"

namespace {

const BRoster gRoster;

bool is_browser(const char* signature)
{
	return strcasecmp(signature, B_WEB_BROWSER_SIGNATURE) == 0;
}

// The browser setting: the first line of the file names the program (a path,
// or a name looked up on PATH); anything else in the file is ignored.
std::string browser_program()
{
	std::string base;
	if (platform::xdg_directory(platform::XdgDirectory::kConfig, &base) == B_OK) {
		std::string contents;
		if (platform::read_file_contents((base + "/huemark-platform/browser").c_str(), &contents)
			== B_OK) {
			std::string line = contents.substr(0, contents.find('\n'));
			size_t start = line.find_first_not_of(" \t");
			size_t end = line.find_last_not_of(" \t\r");
			if (start != std::string::npos)
				return line.substr(start, end - start + 1);
		}
	}
	return "xdg-open";
}

uint32 registered_flags(const char* signature)
{
	std::vector<uint8> value;
	int32 flags = B_MULTIPLE_LAUNCH;
	if (platform::TypeDatabase::Read(signature, platform::TypeDatabase::kAppFlags, &value) == B_OK
		&& value.size() == sizeof(flags)) {
		memcpy(&flags, value.data(), sizeof(flags));
	}
	return (uint32)flags;
}

bool is_single(uint32 flags)
{
	return (flags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH;
}

}  // namespace

const BRoster* be_roster = &gRoster;

BRoster::BRoster()
{
}

status_t BRoster::FindAppPath(const char* signature, char* path, size_t size) const
{
	if (signature == nullptr || !platform::TypeDatabase::IsValidType(signature))
		return B_BAD_VALUE;
	std::vector<uint8> value;
	status_t status = platform::TypeDatabase::Read(signature, platform::TypeDatabase::kAppPath, &value);
	if (status == B_ENTRY_NOT_FOUND)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	if (status != B_OK)
		return status;
	if (value.empty() || value.size() >= size)
		return value.empty() ? B_LAUNCH_FAILED_APP_NOT_FOUND : B_NAME_TOO_LONG;
	memcpy(path, value.data(), value.size());
	path[value.size()] = '\0';
	struct stat st;
	if (stat(path, &st) != 0)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	if (!S_ISREG(st.st_mode) || access(path, X_OK) != 0)
		return B_LAUNCH_FAILED_EXECUTABLE;
	return B_OK;
}

status_t BRoster::Launch(const char* signature, BMessage* initialMessage, team_id* team) const
{
	if (signature == nullptr || !platform::TypeDatabase::IsValidType(signature))
		return B_BAD_VALUE;
	if (is_browser(signature)) {
		// The browser takes URLs as arguments, not messages.
		const char* url = nullptr;
		if (initialMessage == nullptr || initialMessage->FindString("be:url", &url) != B_OK)
			return B_BAD_VALUE;
		const char* args[] = {url};
		return Launch(signature, 1, args, team);
	}
	char path[4096];
	status_t status = FindAppPath(signature, path, sizeof(path));
	if (status != B_OK)
		return status;
	if (is_single(registered_flags(signature)) && platform::LaunchChannel::IsRunning(signature)) {
		if (initialMessage == nullptr)
			return B_ALREADY_RUNNING;
		status = platform::LaunchChannel::HandOver(signature, *initialMessage, team);
		if (status == B_OK)
			return B_ALREADY_RUNNING;
		if (status != B_ENTRY_NOT_FOUND)
			return status;
	}
	return platform::spawn_program(path, {path}, initialMessage, false, team);
}

status_t BRoster::Launch(const char* signature, int argc, const char* const* args, team_id* team) const
{
	if (signature == nullptr || !platform::TypeDatabase::IsValidType(signature) || argc < 0
		|| (argc > 0 && args == nullptr))
		return B_BAD_VALUE;
	if (is_browser(signature)) {
		std::string program = browser_program();
		std::vector<std::string> arguments = {program};
		for (int i = 0; i < argc; i++)
			arguments.push_back(args[i] != nullptr ? args[i] : "");
		return platform::spawn_program(program, arguments, nullptr,
			program.find('/') == std::string::npos, team);
	}
	char path[4096];
	status_t status = FindAppPath(signature, path, sizeof(path));
	if (status != B_OK)
		return status;
	std::vector<std::string> arguments = {path};
	for (int i = 0; i < argc; i++)
		arguments.push_back(args[i] != nullptr ? args[i] : "");
	if (is_single(registered_flags(signature)) && platform::LaunchChannel::IsRunning(signature)) {
		BMessage message(B_ARGV_RECEIVED);
		message.AddInt32("argc", (int32)arguments.size());
		for (const std::string& argument : arguments)
			message.AddString("argv", argument.c_str());
		char cwd[4096];
		if (getcwd(cwd, sizeof(cwd)) != nullptr)
			message.AddString("cwd", cwd);
		status = platform::LaunchChannel::HandOver(signature, message, team);
		if (status == B_OK)
			return B_ALREADY_RUNNING;
		if (status != B_ENTRY_NOT_FOUND)
			return status;
	}
	return platform::spawn_program(path, arguments, nullptr, false, team);
}

bool BRoster::IsRunning(const char* signature) const
{
	return signature != nullptr && platform::TypeDatabase::IsValidType(signature)
		&& platform::LaunchChannel::IsRunning(signature);
}
