#include "MimeGlobs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fnmatch.h>

#include <FileContents.h>
#include <MimeType.h>
#include <XdgDirectories.h>

namespace platform {

namespace {

struct Glob {
	int weight;
	std::string type;
	std::string pattern;
	// The pattern as matched: lowercased once at load unless case-sensitive.
	std::string matchPattern;
	bool caseSensitive;
};

// Most patterns are a literal name or "*.ext"; those are looked up by key,
// the few real patterns are matched one by one.
struct GlobTable {
	std::unordered_map<std::string, std::vector<Glob>> byExtension;  // lowercase ext
	std::unordered_map<std::string, std::vector<Glob>> byName;       // lowercase name
	std::vector<Glob> patterns;
};

std::string lowercase(const std::string& text)
{
	std::string result = text;
	for (char& c : result)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return result;
}

bool has_glob_chars(const std::string& text)
{
	return text.find_first_of("*?[") != std::string::npos;
}

void load_file(const std::string& path, GlobTable* table)
{
	std::string contents;
	if (platform::read_file_contents(path.c_str(), &contents) != B_OK)
		return;
	platform::for_each_line(contents, [&](std::string_view text) {
		std::string line(text);
		if (line.empty() || line[0] == '#')
			return;
		size_t first = line.find(':');
		size_t second = first == std::string::npos ? first : line.find(':', first + 1);
		if (second == std::string::npos)
			return;
		size_t third = line.find(':', second + 1);
		Glob glob;
		glob.weight = atoi(line.substr(0, first).c_str());
		glob.type = line.substr(first + 1, second - first - 1);
		glob.pattern = line.substr(second + 1,
			third == std::string::npos ? std::string::npos : third - second - 1);
		std::string flags = third == std::string::npos ? "" : line.substr(third + 1);
		glob.caseSensitive = flags.find("cs") != std::string::npos;
		glob.matchPattern = glob.caseSensitive ? glob.pattern : lowercase(glob.pattern);
		if (glob.pattern.empty() || !BMimeType::IsValid(glob.type.c_str()))
			return;
		if (glob.pattern.size() > 2 && glob.pattern.compare(0, 2, "*.") == 0
			&& !has_glob_chars(glob.pattern.substr(2)) && !glob.caseSensitive) {
			table->byExtension[lowercase(glob.pattern.substr(2))].push_back(glob);
		} else if (!has_glob_chars(glob.pattern) && !glob.caseSensitive) {
			table->byName[lowercase(glob.pattern)].push_back(glob);
		} else {
			table->patterns.push_back(glob);
		}
	});
}

const GlobTable& table()
{
	static GlobTable sTable;
	static std::once_flag sLoaded;
	std::call_once(sLoaded, [] {
		std::vector<std::string> directories;
		std::string dataHome;
		if (platform::xdg_directory(platform::XdgDirectory::kData, &dataHome) == B_OK)
			directories.push_back(dataHome);
		for (const std::string& directory : platform::xdg_data_dirs())
			directories.push_back(directory);
		for (const std::string& directory : directories)
			load_file(directory + "/mime/globs2", &sTable);
	});
	return sTable;
}

// The shared MIME rules: the highest weight wins, then the longest pattern.
void consider(const Glob& glob, const Glob** best)
{
	if (*best == nullptr || glob.weight > (*best)->weight
		|| (glob.weight == (*best)->weight && glob.pattern.size() > (*best)->pattern.size()))
		*best = &glob;
}

}  // namespace

bool MimeGlobs::TypeForName(const char* name, std::string* type)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	const GlobTable& globs = table();
	std::string lower = lowercase(name);
	const Glob* best = nullptr;

	auto named = globs.byName.find(lower);
	if (named != globs.byName.end()) {
		for (const Glob& glob : named->second)
			consider(glob, &best);
	}
	for (size_t dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1)) {
		auto found = globs.byExtension.find(lower.substr(dot + 1));
		if (found == globs.byExtension.end())
			continue;
		for (const Glob& glob : found->second)
			consider(glob, &best);
	}
	for (const Glob& glob : globs.patterns) {
		const char* subject = glob.caseSensitive ? name : lower.c_str();
		if (fnmatch(glob.matchPattern.c_str(), subject, 0) == 0)
			consider(glob, &best);
	}
	if (best == nullptr)
		return false;
	*type = best->type;
	return true;
}

}  // namespace platform
