// The shared MIME globs are read from the user's data home too, also when
// only its default (~/.local/share) names it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <XdgDirectories.h>

#include "MimeGlobs.h"
#include "TestEnvironment.h"

namespace {

// The globs are read once per process, so each environment is tried in a
// child of its own; its exit status says whether the user's pattern matched.
bool child_finds_user_glob(const std::string& home, const char* dataHome)
{
	pid_t child = fork();
	if (child == 0) {
		setenv("HOME", home.c_str(), 1);
		if (dataHome == nullptr)
			unsetenv("XDG_DATA_HOME");
		else
			setenv("XDG_DATA_HOME", dataHome, 1);
		std::string type;
		bool found = platform::MimeGlobs::TypeForName("notes.zzqqhm", &type)
			&& type == "application/x-vnd.huemark-test";
		_exit(found ? 0 : 1);
	}
	int status = 0;
	EXPECT_EQ(waitpid(child, &status, 0), child);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(MimeGlobs, TheUserDataHomeIsReadWhetherSetOrDefaulted)
{
	test::TempDir home;
	ASSERT_EQ(platform::create_directory_chain(home.file(".local/share/mime")), B_OK);
	ASSERT_TRUE(test::write_file(home.file(".local/share/mime/globs2"),
		"# user globs\n50:application/x-vnd.huemark-test:*.zzqqhm\n"));
	EXPECT_TRUE(child_finds_user_glob(home.path(), nullptr)) << "XDG_DATA_HOME unset";
	EXPECT_TRUE(child_finds_user_glob(home.path(), "")) << "XDG_DATA_HOME empty";
	EXPECT_TRUE(child_finds_user_glob(home.path(), "relative")) << "XDG_DATA_HOME relative";
	std::string set = home.file(".local/share");
	EXPECT_TRUE(child_finds_user_glob("/nonexistent", set.c_str())) << "XDG_DATA_HOME set";
	EXPECT_FALSE(child_finds_user_glob(home.file("elsewhere"), nullptr)) << "another home";
}

}  // namespace
