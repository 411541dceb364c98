// The file managers' "Label…" entries as `Huemark --install-actions` writes
// them: each entry's command is expanded the way its file manager expands
// it, on names that break careless quoting, and run against a stand-in
// Huemark first on PATH that records its arguments; the bytes must arrive
// unchanged. Also: installing twice changes nothing, the user's own Thunar
// actions and files stay, and removing takes away exactly what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "helpers/ChildProcess.h"

namespace {

std::string huemark_binary()
{
	return test::binary_path("huemark/Huemark");
}

std::string getenv_or(const char* name, const std::string& fallback)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] != '\0' ? value : fallback;
}

std::string config_home()
{
	return getenv_or("XDG_CONFIG_HOME", getenv_or("HOME", "") + "/.config");
}

std::string data_home()
{
	return getenv_or("XDG_DATA_HOME", getenv_or("HOME", "") + "/.local/share");
}

// Names each file manager must hand over byte for byte.
const std::vector<std::string> kAwkwardNames = {
	"two words.txt",
	"it's \"quoted\".txt",
	"$HOME and `date` and $(id).txt",
	"back\\slash %F %u.txt",
	"new\nline",
	std::string("invalid \xff\xfe utf-8"),
	"--help",
	"a folder",
};

// GLib's g_shell_quote: what Thunar and Nemo put in place of %F, one
// quoted word per file, before they split the line with g_shell_parse_argv.
std::string shell_quote(const std::string& word)
{
	std::string quoted = "'";
	for (char c : word) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

// Splits a shell-style command line the way g_shell_parse_argv does, for
// the subset it is given here: words, single quotes, double quotes with
// backslash escapes, backslash escapes outside quotes.
std::vector<std::string> shell_split(const std::string& line)
{
	std::vector<std::string> words;
	std::string word;
	bool inWord = false;
	for (size_t i = 0; i < line.size(); i++) {
		char c = line[i];
		if (c == '\'') {
			size_t end = line.find('\'', i + 1);
			word += line.substr(i + 1, end - i - 1);
			i = end;
			inWord = true;
		} else if (c == '"') {
			for (i++; i < line.size() && line[i] != '"'; i++) {
				if (line[i] == '\\' && i + 1 < line.size() && strchr("\"\\$`\n", line[i + 1]))
					i++;
				word += line[i];
			}
			inWord = true;
		} else if (c == '\\' && i + 1 < line.size()) {
			word += line[++i];
			inWord = true;
		} else if (c == ' ' || c == '\t' || c == '\n') {
			if (inWord)
				words.push_back(word);
			word.clear();
			inWord = false;
		} else {
			word += c;
			inWord = true;
		}
	}
	if (inWord)
		words.push_back(word);
	return words;
}

// The desktop-entry Exec rules (PCManFM's actions, Dolphin's service
// menus): the value's own escapes first, then quoted arguments, and %F
// becomes one argument per file, never split or re-quoted.
std::vector<std::string> desktop_exec_argv(const std::string& value, const std::vector<std::string>& files)
{
	std::string unescaped;
	for (size_t i = 0; i < value.size(); i++) {
		if (value[i] == '\\' && i + 1 < value.size()) {
			char next = value[++i];
			unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
		} else {
			unescaped += value[i];
		}
	}
	// A field code inside quotes is not expanded by the rules.
	EXPECT_EQ(unescaped.find("\"%F\""), std::string::npos) << value;
	EXPECT_EQ(unescaped.find("'%F'"), std::string::npos) << value;
	std::vector<std::string> argv;
	for (const std::string& word : shell_split(unescaped)) {
		if (word == "%F") {
			argv.insert(argv.end(), files.begin(), files.end());
		} else {
			EXPECT_EQ(word.find('%'), std::string::npos) << "unexpected field code in " << value;
			argv.push_back(word);
		}
	}
	return argv;
}

// The value of `key` in `group` of a key file.
std::string key_value(const std::string& text, const std::string& group, const std::string& key)
{
	size_t start = text.find("[" + group + "]\n");
	if (start == std::string::npos)
		return "";
	size_t end = text.find("\n[", start + 1);
	std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
	size_t at = section.find("\n" + key + "=");
	if (at == std::string::npos)
		return "";
	at += key.size() + 2;
	return section.substr(at, section.find('\n', at) - at);
}

std::string xml_text(const std::string& text, const std::string& element, size_t from = 0)
{
	size_t open = text.find("<" + element + ">", from);
	if (open == std::string::npos)
		return "";
	open += element.size() + 2;
	return text.substr(open, text.find("</" + element + ">", open) - open);
}

std::string unescape_xml(std::string text)
{
	const std::pair<const char*, const char*> entities[] = {
		{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
	for (const auto& [from, to] : entities) {
		for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
			text.replace(at, strlen(from), to);
	}
	return text;
}

// libxml2 writes an empty element as <name/> whichever way it was read;
// Thunar reads both alike.
std::string empty_elements_short(const std::string& xml)
{
	return std::regex_replace(xml, std::regex("<([A-Za-z][A-Za-z0-9-]*)></\\1>"), "<$1/>");
}

std::vector<std::string> split_nul(const std::string& bytes)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start < bytes.size()) {
		size_t end = bytes.find('\0', start);
		parts.push_back(bytes.substr(start, end - start));
		start = end + 1;
	}
	return parts;
}

std::string describe(const std::vector<std::string>& argv)
{
	std::string text;
	for (const std::string& arg : argv) {
		text += "[";
		for (unsigned char c : arg) {
			char hex[8];
			if (c < 0x20 || c >= 0x7f) {
				snprintf(hex, sizeof(hex), "\\x%02x", c);
				text += hex;
			} else {
				text += (char)c;
			}
		}
		text += "] ";
	}
	return text;
}

// Sets environment variables for the children started while it lives
// (ChildProcess adds its extras after the inherited ones, and the first of
// two equal names wins), and puts the old values back.
class ScopedEnvironment {
public:
	explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values)
	{
		for (const auto& [name, value] : values) {
			const char* old = getenv(name.c_str());
			fSaved.push_back({name, old != nullptr, old != nullptr ? old : ""});
			setenv(name.c_str(), value.c_str(), 1);
		}
	}
	~ScopedEnvironment()
	{
		for (const Saved& saved : fSaved) {
			if (saved.present)
				setenv(saved.name.c_str(), saved.value.c_str(), 1);
			else
				unsetenv(saved.name.c_str());
		}
	}

private:
	struct Saved {
		std::string name;
		bool present;
		std::string value;
	};
	std::vector<Saved> fSaved;
};

class FileManagerActionsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access(huemark_binary().c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		// The process's XDG folders outlive a test when the binary runs
		// whole: a Thunar list or backup an earlier test left must not meet
		// this one.
		ASSERT_EQ(system(("rm -rf '" + config_home() + "/Thunar'").c_str()), 0);
		fFiles = fDir.file("selected");
		fStandIn = fDir.file("bin");
		fRecord = fDir.file("argv.out");
		ASSERT_EQ(mkdir(fFiles.c_str(), 0755), 0);
		ASSERT_EQ(mkdir(fStandIn.c_str(), 0755), 0);
		for (const std::string& name : kAwkwardNames) {
			std::string path = fFiles + "/" + name;
			if (name == "a folder")
				ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
			else
				ASSERT_TRUE(test::write_file(path, "x")) << path;
		}
		// The stand-in writes each argument followed by a NUL.
		std::string standIn = fStandIn + "/Huemark";
		ASSERT_TRUE(test::write_file(standIn,
			"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$HUEMARK_ARGV_OUT\"\n"));
		ASSERT_EQ(chmod(standIn.c_str(), 0755), 0);
	}

	// Runs the real Huemark with an option; PATH finds it by its name, as
	// it would once installed.
	int RunHuemark(const std::string& option, std::string* output = nullptr)
	{
		std::string folder = huemark_binary().substr(0, huemark_binary().rfind('/'));
		ScopedEnvironment env({{"PATH", folder + ":/usr/bin:/bin"}, {"DISPLAY", ""}});
		test::ChildProcess child(huemark_binary(), {option});
		int code = -1;
		EXPECT_TRUE(child.Wait(60, &code)) << option << " did not end";
		if (output != nullptr)
			*output = child.Output();
		return code;
	}

	// Runs argv with the stand-in first on PATH, in `folder`, with `env`
	// added; the arguments it recorded.
	std::vector<std::string> RunAction(const std::vector<std::string>& argv, const std::string& folder,
		const std::vector<std::string>& env = {})
	{
		unlink(fRecord.c_str());
		ScopedEnvironment path({{"PATH", fStandIn + ":/usr/bin:/bin"}, {"HUEMARK_ARGV_OUT", fRecord}});
		std::string program = argv[0];
		if (program.find('/') == std::string::npos)
			program = fStandIn + "/" + program;  // what execvp would find first
		test::ChildProcess child(program, std::vector<std::string>(argv.begin() + 1, argv.end()), env, folder);
		int code = -1;
		EXPECT_TRUE(child.Wait(30, &code));
		EXPECT_EQ(code, 0) << child.Output();
		return split_nul(test::read_file(fRecord));
	}

	std::vector<std::string> AbsolutePaths() const
	{
		std::vector<std::string> paths;
		for (const std::string& name : kAwkwardNames)
			paths.push_back(fFiles + "/" + name);
		return paths;
	}

	test::Watchdog fWatchdog{120, "file-manager actions"};
	test::TempDir fDir;
	std::string fFiles, fStandIn, fRecord;
};

}  // namespace

TEST_F(FileManagerActionsTest, EveryActionHandsTheSelectionOverByteForByte)
{
	std::string output;
	ASSERT_EQ(RunHuemark("--install-actions", &output), 0) << output;
	std::vector<std::string> paths = AbsolutePaths();
	std::vector<std::string> expected = {"--"};
	expected.insert(expected.end(), paths.begin(), paths.end());

	// Thunar and Nemo: %F becomes the quoted paths, then the line is split.
	std::string quotedPaths;
	for (const std::string& path : paths)
		quotedPaths += (quotedPaths.empty() ? "" : " ") + shell_quote(path);
	struct ShellCase {
		const char* manager;
		std::string command;
	};
	std::string uca = test::read_file(config_home() + "/Thunar/uca.xml");
	std::string nemo = test::read_file(data_home() + "/nemo/actions/huemark.nemo_action");
	const ShellCase shellCases[] = {
		{"Thunar", unescape_xml(xml_text(uca, "command", uca.find("<unique-id>huemark-label</unique-id>")))},
		{"Nemo", key_value(nemo, "Nemo Action", "Exec")},
	};
	for (const ShellCase& c : shellCases) {
		SCOPED_TRACE(c.manager);
		ASSERT_NE(c.command.find("%F"), std::string::npos) << c.command;
		std::string line = c.command;
		line.replace(line.find("%F"), 2, quotedPaths);
		std::vector<std::string> argv = shell_split(line);
		ASSERT_EQ(argv[0], "Huemark");
		std::vector<std::string> got = RunAction(argv, fDir.path());
		EXPECT_EQ(got, expected) << describe(got);
	}

	// PCManFM and Dolphin: the desktop-entry Exec rules.
	struct DesktopCase {
		const char* manager;
		std::string file, group;
	};
	const DesktopCase desktopCases[] = {
		{"PCManFM", data_home() + "/file-manager/actions/huemark.desktop", "X-Action-Profile huemark-files"},
		{"Dolphin (Plasma 6)", data_home() + "/kio/servicemenus/huemark.desktop", "Desktop Action huemarkLabel"},
		{"Dolphin (Plasma 5)", data_home() + "/kservices5/ServiceMenus/huemark.desktop",
			"Desktop Action huemarkLabel"},
	};
	for (const DesktopCase& c : desktopCases) {
		SCOPED_TRACE(c.manager);
		std::string exec = key_value(test::read_file(c.file), c.group, "Exec");
		ASSERT_FALSE(exec.empty()) << c.file;
		std::vector<std::string> got = RunAction(desktop_exec_argv(exec, paths), fDir.path());
		EXPECT_EQ(got, expected) << describe(got);
	}
	struct stat info;
	ASSERT_EQ(stat((data_home() + "/kio/servicemenus/huemark.desktop").c_str(), &info), 0);
	EXPECT_TRUE(info.st_mode & S_IXUSR) << "Plasma 6 ignores a user's service menu that is not executable";

	// Caja and Nautilus run the script in the folder shown with the
	// selected names as arguments, and describe the selection in variables
	// of their own (one path or URI a line, which a newline in a name breaks).
	std::string pathLines, uriLines;
	for (const std::string& path : paths) {
		pathLines += path + "\n";
		uriLines += "file://" + path + "\n";  // unescaped: the script must not need them
	}
	struct ScriptCase {
		const char* manager;
		std::string script, prefix;
	};
	const ScriptCase scriptCases[] = {
		{"Caja", config_home() + "/caja/scripts/Label…", "CAJA"},
		{"Nautilus", data_home() + "/nautilus/scripts/Label…", "NAUTILUS"},
	};
	for (const ScriptCase& c : scriptCases) {
		SCOPED_TRACE(c.manager);
		ASSERT_EQ(access(c.script.c_str(), X_OK), 0) << c.script;
		std::vector<std::string> env = {c.prefix + "_SCRIPT_SELECTED_FILE_PATHS=" + pathLines,
			c.prefix + "_SCRIPT_SELECTED_URIS=" + uriLines,
			c.prefix + "_SCRIPT_CURRENT_URI=file://" + fFiles};
		std::vector<std::string> argv = {c.script};
		argv.insert(argv.end(), kAwkwardNames.begin(), kAwkwardNames.end());
		std::vector<std::string> got = RunAction(argv, fFiles, env);
		std::vector<std::string> relative = {"--"};
		relative.insert(relative.end(), kAwkwardNames.begin(), kAwkwardNames.end());
		EXPECT_EQ(got, relative) << describe(got);

		// Outside a folder (search results) the arguments are URIs; the
		// paths then come from the variable, whole for every name without
		// a newline.
		std::vector<std::string> plain = {fFiles + "/two words.txt", fFiles + "/$HOME and `date` and $(id).txt",
			fFiles + "/--help"};
		std::string plainLines;
		argv = {c.script};
		for (const std::string& path : plain) {
			plainLines += path + "\n";
			argv.push_back("file://" + path);
		}
		got = RunAction(argv, fDir.path(), {c.prefix + "_SCRIPT_SELECTED_FILE_PATHS=" + plainLines});
		std::vector<std::string> fromVariable = {"--"};
		fromVariable.insert(fromVariable.end(), plain.begin(), plain.end());
		EXPECT_EQ(got, fromVariable) << describe(got);
	}
}

TEST_F(FileManagerActionsTest, InstallingTwiceChangesNothingAndRemovingTakesAwayOnlyWhatWasWritten)
{
	// A Thunar action list of the user's own, as Thunar writes it, with a
	// comment; and a file of the user's where one of ours would go.
	std::string ucaPath = config_home() + "/Thunar/uca.xml";
	const std::string userUca =
		"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		"<!-- my own actions -->\n"
		"<actions>\n"
		"<action>\n"
		"\t<icon>utilities-terminal</icon>\n"
		"\t<name>Open Terminal Here</name>\n"
		"\t<submenu></submenu>\n"
		"\t<unique-id>1700000000000000-1</unique-id>\n"
		"\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
		"\t<description>Example for a custom action &amp; more</description>\n"
		"\t<range></range>\n"
		"\t<patterns>*</patterns>\n"
		"\t<startup-notify/>\n"
		"\t<directories/>\n"
		"</action>\n"
		"</actions>\n";
	ASSERT_EQ(system(("mkdir -p '" + config_home() + "/Thunar' '" + data_home() + "/kservices5/ServiceMenus'").c_str()), 0);
	ASSERT_TRUE(test::write_file(ucaPath, userUca));
	std::string usersOwn = data_home() + "/kservices5/ServiceMenus/huemark.desktop";
	const std::string usersOwnText = "[Desktop Entry]\nType=Service\nName=mine\n";
	ASSERT_TRUE(test::write_file(usersOwn, usersOwnText));

	std::string output;
	EXPECT_EQ(RunHuemark("--install-actions", &output), 1) << "a file it may not replace is a failure";
	EXPECT_NE(output.find("left alone, not written by Huemark: " + usersOwn), std::string::npos) << output;
	EXPECT_EQ(test::read_file(usersOwn), usersOwnText);
	EXPECT_EQ(test::read_file(ucaPath + ".huemark-backup"), userUca);
	std::string merged = test::read_file(ucaPath);
	EXPECT_NE(merged.find("<!-- my own actions -->"), std::string::npos) << merged;
	std::string userAction = userUca.substr(userUca.find("<action>"), userUca.find("</action>\n") + 10 - userUca.find("<action>"));
	EXPECT_NE(merged.find(empty_elements_short(userAction)), std::string::npos) << merged;
	EXPECT_NE(merged.find("<unique-id>huemark-label</unique-id>"), std::string::npos) << merged;

	// The other files as written, to compare after the second run.
	const std::vector<std::string> ours = {
		data_home() + "/nemo/actions/huemark.nemo_action",
		config_home() + "/caja/scripts/Label…",
		data_home() + "/nautilus/scripts/Label…",
		data_home() + "/file-manager/actions/huemark.desktop",
		data_home() + "/kio/servicemenus/huemark.desktop",
	};
	std::map<std::string, std::pair<std::string, ino_t>> before;
	for (const std::string& path : ours) {
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
		before[path] = {test::read_file(path), info.st_ino};
	}
	before[ucaPath] = {merged, 0};

	EXPECT_EQ(RunHuemark("--install-actions", &output), 1);
	EXPECT_EQ(test::read_file(ucaPath), merged) << "a second run rewrote Thunar's actions";
	EXPECT_EQ(test::read_file(ucaPath + ".huemark-backup"), userUca);
	for (const std::string& path : ours) {
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
		EXPECT_EQ(test::read_file(path), before[path].first) << path;
		EXPECT_EQ(info.st_ino, before[path].second) << path << " was written again";
	}

	EXPECT_EQ(RunHuemark("--remove-actions", &output), 0) << output;
	for (const std::string& path : ours)
		EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " is still there";
	EXPECT_EQ(test::read_file(usersOwn), usersOwnText) << "removal touched the user's file";
	EXPECT_EQ(test::read_file(ucaPath), empty_elements_short(userUca)) << "Thunar's list is not back as the user had it";
	EXPECT_EQ(RunHuemark("--remove-actions", &output), 0) << output;
	EXPECT_EQ(test::read_file(ucaPath), empty_elements_short(userUca));
}

TEST_F(FileManagerActionsTest, AThunarListThatIsNotXmlIsLeftAsItIs)
{
	std::string ucaPath = config_home() + "/Thunar/uca.xml";
	ASSERT_EQ(system(("mkdir -p '" + config_home() + "/Thunar'").c_str()), 0);
	const std::string broken = "<actions><action><name>half</name>\n";
	ASSERT_TRUE(test::write_file(ucaPath, broken));
	std::string output;
	EXPECT_EQ(RunHuemark("--install-actions", &output), 1);
	EXPECT_NE(output.find("Thunar: cannot merge into " + ucaPath + ": not a Thunar action list"),
		std::string::npos) << output;
	EXPECT_EQ(test::read_file(ucaPath), broken);
	EXPECT_NE(access((ucaPath + ".huemark-backup").c_str(), F_OK), 0);
	// The other file managers got theirs all the same.
	EXPECT_EQ(access((data_home() + "/nemo/actions/huemark.nemo_action").c_str(), F_OK), 0);
	EXPECT_EQ(RunHuemark("--remove-actions", &output), 1) << output;
	EXPECT_EQ(test::read_file(ucaPath), broken);
	EXPECT_NE(access((data_home() + "/nemo/actions/huemark.nemo_action").c_str(), F_OK), 0);
}

// The options end before any window could open: no display is given.
TEST(CommandLineOptions, HelpAndVersionPrintAndEndWithoutADisplay)
{
	test::Watchdog watchdog(60, "options");
	struct Case {
		const char* program;
		const char* option;
		const char* starts;
	};
	const Case cases[] = {
		{"huemark/Huemark", "--help", "Usage: Huemark [FILE...]\n"},
		{"huemark/Huemark", "--version", "Huemark " HUEMARK_VERSION "\n"},
		{"indexer/HuemarkIndexer", "--help", "Usage: HuemarkIndexer [--help | --version]\n"},
		{"indexer/HuemarkIndexer", "--version", "HuemarkIndexer " HUEMARK_VERSION "\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.program) + " " + c.option);
		std::string program = test::binary_path(c.program);
		if (access(program.c_str(), X_OK) != 0)
			GTEST_SKIP() << program << " is not built";
		ScopedEnvironment env({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
		test::ChildProcess child(program, {c.option});
		int code = -1;
		ASSERT_TRUE(child.Wait(30, &code));
		EXPECT_EQ(code, 0);
		EXPECT_EQ(child.Output().rfind(c.starts, 0), 0u) << child.Output();
	}
}
