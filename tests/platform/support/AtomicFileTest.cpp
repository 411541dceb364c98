// Replacing a file's content loses nothing: folders are made on a fresh
// account, links are followed to the file they name, modes are kept, an
// unreadable file is never written over and damaged content is kept aside.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <AtomicFile.h>
#include <Errors.h>

#include "TestEnvironment.h"

namespace {

using platform::AtomicReplaceResult;
using platform::replace_file_atomically;

bool starts_with_ok(const std::vector<char>& content)
{
	return content.size() >= 2 && content[0] == 'O' && content[1] == 'K';
}

status_t save(const std::string& path, const std::string& content, AtomicReplaceResult* result)
{
	return replace_file_atomically(path, content.data(), content.size(), starts_with_ok, result);
}

mode_t mode_of(const std::string& path)
{
	struct stat st;
	EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
	return st.st_mode & 07777;
}

std::vector<std::string> entries(const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (dirent* e = readdir(dir)) {
			if (e->d_name[0] != '.' || (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0))
				names.push_back(e->d_name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Restores the umask at the end of a test that changes it.
struct UmaskScope {
	explicit UmaskScope(mode_t mask) : old(umask(mask)) {}
	~UmaskScope() { umask(old); }
	mode_t old;
};

TEST(AtomicFile, AFreshAccountGetsEveryFolder0700AndAFile0600WhateverTheUmask)
{
	test::TempDir home;
	UmaskScope mask(0);
	std::string path = home.file(".config/Tovarra/Settings");
	AtomicReplaceResult result;
	ASSERT_EQ(save(path, "OK new", &result), B_OK);
	EXPECT_EQ(test::read_file(path), "OK new");
	EXPECT_EQ(mode_of(home.file(".config")), 0700u);
	EXPECT_EQ(mode_of(home.file(".config/Tovarra")), 0700u);
	EXPECT_EQ(mode_of(path), 0600u);
	EXPECT_EQ(result.target, path);
	EXPECT_TRUE(result.keptDamaged.empty());
	EXPECT_FALSE(result.unreadable);
	EXPECT_EQ(entries(home.file(".config/Tovarra")), std::vector<std::string>{"Settings"});
	EXPECT_EQ(platform::atomic_replace_note(result, B_OK), "");
}

TEST(AtomicFile, AnExistingFileKeepsItsModeAndLosesItsLongerOldContent)
{
	test::TempDir dir;
	UmaskScope mask(077);
	std::string path = dir.file("Settings");
	ASSERT_TRUE(test::write_file(path, "OK" + std::string(10000, 'o')));
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);
	ASSERT_EQ(save(path, "OK short", nullptr), B_OK);
	EXPECT_EQ(test::read_file(path), "OK short");
	EXPECT_EQ(mode_of(path), 0644u);
	EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Settings"}) << "no temporary left";
}

TEST(AtomicFile, ALinkIsFollowedAndItsTargetReplacedInItsOwnFolder)
{
	struct Case {
		const char* what;
		bool relative;
		bool chain;      // a link to a link
		bool dangling;   // the target does not exist yet
	} cases[] = {
		{"absolute link", false, false, false},
		{"relative link", true, false, false},
		{"link to a link", false, true, false},
		{"dangling link", true, false, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		test::TempDir dir;
		ASSERT_EQ(mkdir(dir.file("dotfiles").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(dir.file("config").c_str(), 0700), 0);
		std::string target = dir.file("dotfiles/huemark");
		if (!c.dangling) {
			ASSERT_TRUE(test::write_file(target, "OK old"));
			ASSERT_EQ(chmod(target.c_str(), 0640), 0);
		}
		std::string linkTo = c.relative ? "../dotfiles/huemark" : target;
		if (c.chain) {
			ASSERT_EQ(symlink(target.c_str(), dir.file("dotfiles/middle").c_str()), 0);
			linkTo = dir.file("dotfiles/middle");
		}
		std::string link = dir.file("config/Settings");
		ASSERT_EQ(symlink(linkTo.c_str(), link.c_str()), 0);

		AtomicReplaceResult result;
		ASSERT_EQ(save(link, "OK new", &result), B_OK);
		struct stat st;
		ASSERT_EQ(lstat(link.c_str(), &st), 0);
		EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
		EXPECT_EQ(test::read_file(target), "OK new");
		EXPECT_EQ(mode_of(target), c.dangling ? 0600u : 0640u);
		EXPECT_EQ(entries(dir.file("config")), std::vector<std::string>{"Settings"});
		std::vector<std::string> expected = {"huemark"};
		if (c.chain)
			expected.push_back("middle");
		EXPECT_EQ(entries(dir.file("dotfiles")), expected) << "no temporary left";
	}

	test::TempDir loop;
	ASSERT_EQ(symlink(loop.file("b").c_str(), loop.file("a").c_str()), 0);
	ASSERT_EQ(symlink(loop.file("a").c_str(), loop.file("b").c_str()), 0);
	EXPECT_EQ(save(loop.file("a"), "OK", nullptr), B_LINK_LIMIT);
}

TEST(AtomicFile, DamagedContentIsKeptBesideTheNewFileAndReplacesAnOlderCopy)
{
	test::TempDir dir;
	std::string path = dir.file("Settings");
	for (const char* damaged : {"garbage one", "garbage two"}) {
		ASSERT_TRUE(test::write_file(path, damaged));
		ASSERT_EQ(chmod(path.c_str(), 0640), 0);
		AtomicReplaceResult result;
		ASSERT_EQ(save(path, "OK repaired", &result), B_OK);
		EXPECT_EQ(test::read_file(path), "OK repaired");
		EXPECT_EQ(result.keptDamaged, path + ".damaged");
		EXPECT_EQ(test::read_file(path + ".damaged"), damaged);
		EXPECT_EQ(mode_of(path + ".damaged"), 0640u) << "kept as private as it was";
		EXPECT_EQ(platform::atomic_replace_note(result, B_OK),
			"\"" + path + "\" was damaged; its old content is kept in \"" + path + ".damaged\"");
	}
	// Intact or empty content is simply replaced.
	for (const char* old : {"OK intact", ""}) {
		ASSERT_EQ(unlink((path + ".damaged").c_str()) == 0 || errno == ENOENT, true);
		ASSERT_TRUE(test::write_file(path, old));
		AtomicReplaceResult result;
		ASSERT_EQ(save(path, "OK next", &result), B_OK);
		EXPECT_TRUE(result.keptDamaged.empty()) << old;
		EXPECT_NE(access((path + ".damaged").c_str(), F_OK), 0) << old;
	}
}

TEST(AtomicFile, AFolderInPlaceOfTheFileIsNeverReplaced)
{
	test::TempDir dir;
	std::string path = dir.file("Settings");
	ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
	ASSERT_TRUE(test::write_file(path + "/inside", "x"));
	AtomicReplaceResult result;
	EXPECT_EQ(save(path, "OK", &result), B_IS_A_DIRECTORY);
	EXPECT_TRUE(result.unreadable);
	EXPECT_EQ(test::read_file(path + "/inside"), "x");
	EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Settings"});
}

TEST(AtomicFile, AFileThatCannotBeReadIsNeverWrittenOver)
{
	std::string kept;
	int outcome = test::run_without_read_permission([&](const std::string& folder) {
		std::string path = folder + "/Settings";
		if (!test::write_file(path, "OK private") || chmod(path.c_str(), 0) != 0)
			return 10;
		AtomicReplaceResult result;
		status_t status = save(path, "OK defaults", &result);
		if (status != B_PERMISSION_DENIED)
			return 11;
		if (!result.unreadable)
			return 12;
		if (platform::atomic_replace_note(result, status)
			!= "\"" + path + "\" could not be read (Permission denied); it was left as it is"
				" and nothing was saved")
			return 13;
		if (entries(folder) != std::vector<std::string>{"Settings"})
			return 14;
		if (chmod(path.c_str(), 0600) != 0)
			return 15;
		return test::read_file(path) == "OK private" ? 0 : 16;
	});
	if (outcome == -1)
		GTEST_SKIP() << "could not drop to an unprivileged user to make a file unreadable";
	EXPECT_EQ(outcome, 0) << "10: set-up, 11: status, 12: flag, 13: note, 14: leftovers, "
							 "15/16: the old content";
}

}  // namespace
