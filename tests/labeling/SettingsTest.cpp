// The settings file: loading with the readers' defaults, and saves that
// replace the file whole or not at all.
#include "LabelPalette.h"
#include "Settings.h"

#include "EngineTestSupport.h"

#include <Path.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>

namespace {

std::string
file_path()
{
	BPath path;
	EXPECT_EQ(settings_file_path(&path), B_OK);
	return path.Path();
}

std::string
folder_path()
{
	std::string file = file_path();
	return file.substr(0, file.rfind('/'));
}

std::string
flat(const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

std::vector<std::string>
folder_entries()
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder_path().c_str());
	if (dir == nullptr)
		return names;
	while (dirent* e = readdir(dir)) {
		if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
			names.push_back(e->d_name);
	}
	closedir(dir);
	return names;
}

// Every case starts without a settings folder, also when several share a
// process.
class SettingsTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string command = "rm -rf '" + folder_path() + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}
};

BMessage
full_settings(const char* firstName)
{
	BMessage settings;
	settings.AddPoint("winloc", BPoint(200, 100));
	settings.AddBool("DoTint", false);
	settings.AddBool("DoModify", true);
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		rgb_color c = label_slot_color(slot);
		settings.AddData(label_slot_box_key(slot), B_ANY_TYPE, &c, sizeof(c), true);
	}
	settings.AddString("label1", firstName);
	settings.AddString("label2", "");
	settings.AddString("label3", "\xE5\xB7\xA5\xE4\xBD\x9C in progress");
	for (int slot = 4; slot <= kLabelSlotCount; slot++)
		settings.AddString(label_slot_key(slot), label_slot_default_name(slot));
	return settings;
}

TEST_F(SettingsTest, PathIsTovarraHuemarkUnderTheUserSettings)
{
	const char* config = getenv("XDG_CONFIG_HOME");
	ASSERT_NE(config, nullptr);
	EXPECT_EQ(file_path(), std::string(config) + "/Tovarra/Huemark");
}

TEST_F(SettingsTest, NoFileGivesTheOpenFailureAndDefaults)
{
	BMessage settings;
	settings.AddInt32("stale", 1);
	status_t status = load_settings_file(&settings);
	EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(settings.IsEmpty());
	EXPECT_TRUE(settings_do_tint(&settings));
	EXPECT_TRUE(settings_do_modify(&settings));
	EXPECT_STREQ(label_slot_name(&settings, 1), "Essential");
}

TEST_F(SettingsTest, OnlyDoTintFalse)
{
	BMessage written;
	written.AddBool("DoTint", false);
	ASSERT_EQ(save_settings_file(written), B_OK);
	BMessage settings;
	ASSERT_EQ(load_settings_file(&settings), B_OK);
	EXPECT_FALSE(settings_do_tint(&settings));
	EXPECT_TRUE(settings_do_modify(&settings));
	EXPECT_STREQ(label_slot_name(&settings, 7), "Project 2");
}

TEST_F(SettingsTest, DamagedFilesFallBackToDefaults)
{
	BMessage good = full_settings("Work");
	std::string bytes = flat(good);
	const std::string damaged[] = {
		"not a message at all",
		bytes.substr(0, bytes.size() / 2),	// cut off mid-way
		std::string(),	// empty
	};
	for (const std::string& content : damaged) {
		mkdir(folder_path().c_str(), 0700);
		ASSERT_TRUE(test::write_file(file_path(), content));
		BMessage settings;
		EXPECT_EQ(load_settings_file(&settings), B_OK) << "an opened file is not reported";
		// Nothing damaged may pass for a setting: either the field came
		// through whole or the default applies.
		const char* name = label_slot_name(&settings, 1);
		EXPECT_TRUE(strcmp(name, "Essential") == 0 || strcmp(name, "Work") == 0) << name;
		bool tint = settings_do_tint(&settings);
		EXPECT_TRUE(tint || settings.HasBool("DoTint"));
	}
}

TEST_F(SettingsTest, SaveWritesExactlyOneFlattenedMessage)
{
	// A longer file first: the save must not leave its tail behind.
	mkdir(folder_path().c_str(), 0700);
	ASSERT_TRUE(test::write_file(file_path(), flat(full_settings(std::string(20000, 'x').c_str()))));
	BMessage settings = full_settings("Caf\xC3\xA9");
	ASSERT_EQ(save_settings_file(settings), B_OK);
	EXPECT_EQ(test::read_file(file_path()), flat(settings));
	EXPECT_EQ(folder_entries(), std::vector<std::string>{"Huemark"}) << "no temporary left";

	BMessage loaded;
	ASSERT_EQ(load_settings_file(&loaded), B_OK);
	EXPECT_STREQ(label_slot_name(&loaded, 1), "Caf\xC3\xA9");
	EXPECT_STREQ(label_slot_name(&loaded, 2), "");
	EXPECT_STREQ(label_slot_name(&loaded, 3), "\xE5\xB7\xA5\xE4\xBD\x9C in progress");
	EXPECT_FALSE(settings_do_tint(&loaded));
	BPoint where;
	EXPECT_EQ(loaded.FindPoint("winloc", &where), B_OK);
	EXPECT_EQ(where, BPoint(200, 100));
	const void* box = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(loaded.FindData("box5", B_ANY_TYPE, &box, &size), B_OK);
	ASSERT_EQ(size, 4);
	EXPECT_EQ(*(const rgb_color*)box, Blue);
}

TEST_F(SettingsTest, SaveCreatesTheMissingFolder)
{
	ASSERT_NE(access(folder_path().c_str(), F_OK), 0);
	BMessage settings;
	settings.AddBool("DoModify", false);
	ASSERT_EQ(save_settings_file(settings), B_OK);
	BMessage loaded;
	ASSERT_EQ(load_settings_file(&loaded), B_OK);
	EXPECT_FALSE(settings_do_modify(&loaded));
}

TEST_F(SettingsTest, SaveThatCannotWriteKeepsTheOldFile)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a full tmpfs under the settings folder";
	// The folder itself is a tiny tmpfs that the old file and a filler fill.
	std::string folder = folder_path();
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	ASSERT_EQ(mount("huemark-test", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
	struct Unmount {
		std::string path;
		~Unmount() { umount2(path.c_str(), MNT_DETACH); }
	} unmount{folder};

	BMessage old = full_settings("Old name");
	ASSERT_EQ(save_settings_file(old), B_OK);
	const std::string before = test::read_file(file_path());
	ASSERT_FALSE(before.empty());
	FILE* filler = fopen((folder + "/filler").c_str(), "w");
	ASSERT_NE(filler, nullptr);
	std::string block(4096, 'f');
	while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
	}
	fclose(filler);

	BMessage bigger = full_settings(std::string(60000, 'n').c_str());
	status_t status = save_settings_file(bigger);
	EXPECT_NE(status, B_OK);
	EXPECT_EQ(test::read_file(file_path()), before) << "the old settings must survive";
	std::vector<std::string> entries = folder_entries();
	std::sort(entries.begin(), entries.end());
	EXPECT_EQ(entries, (std::vector<std::string>{"Huemark", "filler"}));
}

TEST_F(SettingsTest, NoSettingsFolderIsSilentForLoadAndFailsSave)
{
	std::string home = getenv("HOME");
	std::string config = getenv("XDG_CONFIG_HOME");
	unsetenv("XDG_CONFIG_HOME");
	setenv("HOME", "relative/home", 1);
	BMessage settings;
	status_t loaded = load_settings_file(&settings);
	status_t saved = save_settings_file(full_settings("x"));
	setenv("HOME", home.c_str(), 1);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	EXPECT_EQ(loaded, B_OK);
	EXPECT_TRUE(settings.IsEmpty());
	EXPECT_NE(saved, B_OK);
}

TEST_F(SettingsTest, ALinkedSettingsFileHasItsTargetReplacedAndKeepsItsMode)
{
	test::TempDir dotfiles;
	std::string target = dotfiles.file("huemark-settings");
	ASSERT_TRUE(test::write_file(target, flat(full_settings("Old"))));
	ASSERT_EQ(chmod(target.c_str(), 0640), 0);
	ASSERT_EQ(mkdir(folder_path().c_str(), 0700), 0);
	ASSERT_EQ(symlink(target.c_str(), file_path().c_str()), 0);

	BMessage settings = full_settings("New");
	ASSERT_EQ(save_settings_file(settings), B_OK);
	struct stat st;
	ASSERT_EQ(lstat(file_path().c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
	EXPECT_EQ(test::read_file(target), flat(settings));
	ASSERT_EQ(stat(target.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	BMessage loaded;
	ASSERT_EQ(load_settings_file(&loaded), B_OK);
	EXPECT_STREQ(label_slot_name(&loaded, 1), "New");
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsNeverReplacedByDefaults)
{
	std::string config = getenv("XDG_CONFIG_HOME");
	int outcome = test::run_without_read_permission([&](const std::string& folder) {
		setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
		std::string file = folder + "/Tovarra/Huemark";
		std::string mine = flat(full_settings("Mine"));
		if (mkdir((folder + "/Tovarra").c_str(), 0700) != 0 || !test::write_file(file, mine)
			|| chmod(file.c_str(), 0) != 0)
			return 10;
		BMessage loaded;
		if (load_settings_file(&loaded) != B_PERMISSION_DENIED || !loaded.IsEmpty())
			return 11;
		if (save_settings_file(full_settings("Default")) != B_PERMISSION_DENIED)
			return 12;
		chmod(file.c_str(), 0600);
		return test::read_file(file) == mine ? 0 : 13;
	});
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	if (outcome == -1)
		GTEST_SKIP() << "could not drop to an unprivileged user to make the file unreadable";
	EXPECT_EQ(outcome, 0) << "10: set-up, 11: load, 12: save, 13: the old content";
}

}  // namespace
