// find_directory follows the XDG rules and refuses to guess without a home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>

#include "TestEnvironment.h"

namespace {

// Restores one environment variable when the test ends.
class SavedVariable {
public:
	explicit SavedVariable(const char* name)
		: fName(name)
	{
		const char* value = getenv(name);
		// A null result means unset, which differs from set but empty; the destructor needs the
		// difference to choose between unsetenv and setenv. The value is copied because later
		// setenv calls may invalidate the pointer.
		fHad = value != nullptr;
		if (fHad)
			fValue = value;
	}
	~SavedVariable()
	{
		if (fHad)
			setenv(fName, fValue.c_str(), 1);
		else
			unsetenv(fName);
	}

private:
	// Holds the caller's pointer, so the name must outlive this object; the tests pass string
	// literals.
	const char* fName;
	bool fHad;
	std::string fValue;
};

TEST(FindDirectory, SettingsFollowXdgConfigHome)
{
	SavedVariable home("HOME"), config("XDG_CONFIG_HOME");
	test::TempDir dir;
	std::string configDir = dir.file("cfg");
	setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
	EXPECT_EQ(std::string(path.Path()), configDir);
	EXPECT_FALSE(BEntry(configDir.c_str()).Exists()) << "not created unless asked";
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	EXPECT_TRUE(BEntry(configDir.c_str()).IsDirectory());

	// Unset, or not absolute (which the XDG rules say to ignore): ~/.config.
	setenv("HOME", dir.path().c_str(), 1);
	// Null stands for an unset variable. The cast is needed because a bare nullptr beside string
	// literals would leave the list without one deducible type.
	for (const char* value : {static_cast<const char*>(nullptr), "relative/cfg", ""}) {
		if (value == nullptr)
			unsetenv("XDG_CONFIG_HOME");
		else
			setenv("XDG_CONFIG_HOME", value, 1);
		ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
		EXPECT_EQ(std::string(path.Path()), dir.path() + "/.config");
	}
}

TEST(FindDirectory, NoHomeFailsCleanly)
{
	SavedVariable home("HOME"), config("XDG_CONFIG_HOME");
	// Left set to an absolute path, this would answer the lookup before HOME mattered.
	unsetenv("XDG_CONFIG_HOME");
	for (const char* value : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
		if (value == nullptr)
			unsetenv("HOME");
		else
			setenv("HOME", value, 1);
		// A fresh path each round, so B_NO_INIT reflects this call alone.
		BPath path;
		EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_ENTRY_NOT_FOUND);
		EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	}
}

}  // namespace
