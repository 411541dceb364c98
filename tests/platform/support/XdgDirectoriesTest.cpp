// The XDG base directories, resolved in one place: each variable counts only
// when absolute, the defaults need an absolute HOME, and folder chains are
// made with the mode asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <Errors.h>
#include <XdgDirectories.h>

#include "TestEnvironment.h"

namespace {

using platform::XdgDirectory;

// Sets (or, for nullptr, unsets) a variable for the scope and restores it.
class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value)
		: fName(name)
	{
		const char* old = getenv(name);
		fHad = old != nullptr;
		if (fHad)
			fOld = old;
		if (value == nullptr)
			unsetenv(name);
		else
			setenv(name, value, 1);
	}
	~ScopedVariable()
	{
		if (fHad)
			setenv(fName, fOld.c_str(), 1);
		else
			unsetenv(fName);
	}

private:
	const char* fName;
	bool fHad;
	std::string fOld;
};

struct Case {
	XdgDirectory which;
	const char* variable;
	const char* value;  // nullptr: unset
	const char* home;   // nullptr: unset
	status_t status;
	const char* expected;
};

TEST(XdgDirectories, EachDirectoryFollowsItsVariableElseItsDefaultUnderAnAbsoluteHome)
{
	const Case cases[] = {
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", "/cfg", "/home/u", B_OK, "/cfg"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, "/home/u", B_OK, "/home/u/.config"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", "", "/home/u", B_OK, "/home/u/.config"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", "rel/cfg", "/home/u", B_OK, "/home/u/.config"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, "/home/u/", B_OK, "/home/u/.config"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, "/", B_OK, "/.config"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", "/cfg", nullptr, B_OK, "/cfg"},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, "home/u", B_ENTRY_NOT_FOUND, ""},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, "", B_ENTRY_NOT_FOUND, ""},
		{XdgDirectory::kConfig, "XDG_CONFIG_HOME", nullptr, nullptr, B_ENTRY_NOT_FOUND, ""},
		{XdgDirectory::kData, "XDG_DATA_HOME", "/data", "/home/u", B_OK, "/data"},
		{XdgDirectory::kData, "XDG_DATA_HOME", nullptr, "/home/u", B_OK, "/home/u/.local/share"},
		{XdgDirectory::kData, "XDG_DATA_HOME", "x", "/home/u", B_OK, "/home/u/.local/share"},
		{XdgDirectory::kState, "XDG_STATE_HOME", "/state", "/home/u", B_OK, "/state"},
		{XdgDirectory::kState, "XDG_STATE_HOME", "", "/home/u", B_OK, "/home/u/.local/state"},
		{XdgDirectory::kCache, "XDG_CACHE_HOME", "/c", "/home/u", B_OK, "/c"},
		{XdgDirectory::kCache, "XDG_CACHE_HOME", nullptr, "/home/u", B_OK, "/home/u/.cache"},
		{XdgDirectory::kRuntime, "XDG_RUNTIME_DIR", "/run/user/7", "/home/u", B_OK, "/run/user/7"},
		{XdgDirectory::kRuntime, "XDG_RUNTIME_DIR", nullptr, "/home/u", B_ENTRY_NOT_FOUND, ""},
		{XdgDirectory::kRuntime, "XDG_RUNTIME_DIR", "run", "/home/u", B_ENTRY_NOT_FOUND, ""},
		{XdgDirectory::kHome, "XDG_CONFIG_HOME", "/ignored", "/home/u", B_OK, "/home/u"},
		{XdgDirectory::kHome, "XDG_CONFIG_HOME", nullptr, "relative", B_ENTRY_NOT_FOUND, ""},
	};
	for (const Case& c : cases) {
		ScopedVariable variable(c.variable, c.value);
		ScopedVariable home("HOME", c.home);
		std::string path = "untouched";
		status_t status = platform::xdg_directory(c.which, &path);
		SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)")
			+ " HOME=" + (c.home ? c.home : "(unset)"));
		EXPECT_EQ(status, c.status);
		EXPECT_EQ(path, c.status == B_OK ? c.expected : "untouched");
	}
}

TEST(XdgDirectories, DataDirsKeepOnlyAbsoluteEntriesElseTheDefaults)
{
	struct DirsCase {
		const char* value;
		std::vector<std::string> expected;
	} cases[] = {
		{nullptr, {"/usr/local/share", "/usr/share"}},
		{"", {"/usr/local/share", "/usr/share"}},
		{"/a:/b", {"/a", "/b"}},
		{"/a::rel:/b:", {"/a", "/b"}},
	};
	for (const DirsCase& c : cases) {
		ScopedVariable variable("XDG_DATA_DIRS", c.value);
		EXPECT_EQ(platform::xdg_data_dirs(), c.expected) << (c.value ? c.value : "(unset)");
	}
}

TEST(XdgDirectories, AChainIsMadeWithTheModeAndExistingFoldersAreNoObstacle)
{
	test::TempDir dir;
	mode_t oldMask = umask(022);
	std::string deep = dir.file("a/b//c/");
	EXPECT_EQ(platform::create_directory_chain(deep, 0700), B_OK);
	for (const char* made : {"a", "a/b", "a/b/c"}) {
		struct stat st;
		ASSERT_EQ(stat(dir.file(made).c_str(), &st), 0) << made;
		EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
		EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
	}
	EXPECT_EQ(platform::create_directory_chain(deep, 0700), B_OK) << "already there";

	// A link to a folder is a folder; a file in the way is not.
	ASSERT_EQ(symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
	EXPECT_EQ(platform::create_directory_chain(dir.file("link/new"), 0700), B_OK);
	EXPECT_EQ(access(dir.file("a/new").c_str(), F_OK), 0);
	ASSERT_TRUE(test::write_file(dir.file("file"), "x"));
	EXPECT_EQ(platform::create_directory_chain(dir.file("file/below"), 0700), B_NOT_A_DIRECTORY);
	EXPECT_EQ(platform::create_directory_chain("relative/path", 0700), B_BAD_VALUE);
	umask(oldMask);
}

}  // namespace
