// The start-up text cache: a second start draws the texts of the first
// pixel for pixel without loading the font module; any change of what the
// answers depend on, or a damaged file, brings the module back; without the
// module text is estimated and the reason said once. Each case runs the
// probe program in fresh processes with a cache folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "FontEngine.h"
#include "TestEnvironment.h"
#include "TextCache.h"

namespace fs = std::filesystem;
using platform::TextCacheContents;

namespace {

struct ProbeRun {
	std::map<std::string, std::string> texts;  // text -> "width ascent hash"
	bool module = false;
	std::string errors;
	int status = -1;
};

class TextCacheTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (platform::FontEngine::Instance().FacePath(B_PLAIN_FACE_KIND).empty())
			GTEST_SKIP() << "fontconfig found no font (install fonts-dejavu-core)";
		fRoot = test::sandbox_root() + "/text-cache-"
			+ ::testing::UnitTest::GetInstance()->current_test_info()->name();
		fs::remove_all(fRoot);
		fs::create_directories(fRoot + "/cache");
		fs::create_directories(fRoot + "/config");
	}

	std::string CacheFile() const { return fRoot + "/cache/huemark/text/text_cache_probe.cache"; }

	// `environment`: extra "NAME=value" words before the command.
	ProbeRun Run(const std::vector<std::string>& texts, const std::string& environment = "")
	{
		std::string command = "XDG_CACHE_HOME='" + fRoot + "/cache' XDG_CONFIG_HOME='" + fRoot
			+ "/config' " + environment + " '"
			+ test::binary_path("tests/platform/interface/text_cache_probe") + "'";
		for (const std::string& text : texts)
			command += " '" + text + "'";
		command += " 2>'" + fRoot + "/errors'";
		ProbeRun run;
		std::istringstream lines(test::command_output(command, &run.status));
		for (std::string line; std::getline(lines, line);) {
			if (line.rfind("module ", 0) == 0) {
				run.module = line == "module 1";
				continue;
			}
			size_t space = line.find(' ');
			if (space != std::string::npos)
				run.texts[line.substr(0, space)] = line.substr(space + 1);
		}
		run.errors = test::read_file(fRoot + "/errors");
		return run;
	}

	std::string fRoot;
};

const std::vector<std::string> kLabels = {"Hot", "Essential", "Waiting", "Office", "Personal"};

}  // namespace

TEST_F(TextCacheTest, TheNextStartDrawsTheSameTextsWithoutTheModule)
{
	ProbeRun first = Run(kLabels);
	ASSERT_EQ(first.status, 0) << first.errors;
	ASSERT_EQ(first.texts.size(), kLabels.size());
	EXPECT_TRUE(first.module) << "nothing was cached yet, so the module shaped the texts";
	ASSERT_TRUE(fs::exists(CacheFile()));

	ProbeRun second = Run(kLabels);
	ASSERT_EQ(second.status, 0) << second.errors;
	EXPECT_FALSE(second.module) << "every text was in the cache";
	EXPECT_EQ(second.texts, first.texts) << "the same widths, heights and pixels";

	// A text the cache lacks loads the module; the cached ones stay as drawn.
	std::vector<std::string> more = kLabels;
	more.push_back("Fiﬁ→ŝ");
	ProbeRun third = Run(more);
	ASSERT_EQ(third.status, 0) << third.errors;
	EXPECT_TRUE(third.module);
	for (const std::string& label : kLabels)
		EXPECT_EQ(third.texts[label], first.texts[label]) << label;
	ProbeRun fourth = Run(more);
	EXPECT_FALSE(fourth.module) << "the new text was saved too";
	EXPECT_EQ(fourth.texts, third.texts);
}

TEST_F(TextCacheTest, AChangeOfWhatTheAnswersDependOnBringsTheModuleBack)
{
	struct Case {
		const char* name;
		std::function<void(const std::string& root)> change;
		std::string environment;
	} cases[] = {
		{"a user font configuration appears",
			[](const std::string& root) {
				fs::create_directories(root + "/config/fontconfig");
				test::write_file(root + "/config/fontconfig/fonts.conf",
					"<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
					"<fontconfig><alias><family>sans-serif</family>"
					"<prefer><family>DejaVu Sans</family></prefer></alias></fontconfig>\n");
			},
			""},
		{"a user font folder appears",
			[](const std::string& root) { fs::create_directories(root + "/data/fonts"); },
			""},
		{"another language", [](const std::string&) {}, "LANG=de_DE.UTF-8"},
		{"the file is cut short",
			[](const std::string& root) {
				std::string file = root + "/cache/huemark/text/text_cache_probe.cache";
				fs::resize_file(file, fs::file_size(file) - 9);
			},
			""},
		{"a byte of the file is changed",
			[](const std::string& root) {
				std::string file = root + "/cache/huemark/text/text_cache_probe.cache";
				std::string bytes = test::read_file(file);
				bytes[bytes.size() / 2] ^= 0x20;
				test::write_file(file, bytes);
			},
			""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		SetUp();
		std::string environment = "XDG_DATA_HOME='" + fRoot + "/data' " + c.environment;
		ProbeRun first = Run(kLabels, "XDG_DATA_HOME='" + fRoot + "/data'");
		ASSERT_EQ(first.status, 0) << first.errors;
		ASSERT_FALSE(Run(kLabels, "XDG_DATA_HOME='" + fRoot + "/data'").module)
			<< "unchanged, the cache answers";
		c.change(fRoot);
		ProbeRun changed = Run(kLabels, environment);
		ASSERT_EQ(changed.status, 0) << changed.errors;
		EXPECT_TRUE(changed.module) << "the cache no longer holds for this start";
		EXPECT_EQ(changed.texts, first.texts) << "the same fonts, so the same pixels";
		EXPECT_FALSE(Run(kLabels, environment).module) << "the cache was made again";
	}
}

TEST_F(TextCacheTest, WithoutTheModuleTextIsEstimatedAndTheReasonSaidOnce)
{
	const std::string missing = "HUEMARK_FONT_MODULE='" + fRoot + "/no-such-module.so'";
	ProbeRun bare = Run({"Hot", "Essential"}, missing);
	ASSERT_EQ(bare.status, 0) << bare.errors;
	EXPECT_FALSE(bare.module);
	// Seven pixels a character at 12 and 14 at 24 (0.6 of the size).
	EXPECT_EQ(bare.texts["Hot"].substr(0, bare.texts["Hot"].find(' ')), "63.000");
	EXPECT_EQ(bare.texts["Essential"].substr(0, bare.texts["Essential"].find(' ')), "189.000");
	size_t first = bare.errors.find("the font module could not be loaded");
	ASSERT_NE(first, std::string::npos) << bare.errors;
	EXPECT_EQ(bare.errors.find("the font module could not be loaded", first + 1), std::string::npos)
		<< bare.errors;
	EXPECT_FALSE(fs::exists(CacheFile())) << "estimates are not cached";

	// Texts an earlier start cached still draw as they did, module or not.
	ProbeRun cached = Run({"Hot"});
	ProbeRun without = Run({"Hot"}, missing);
	EXPECT_EQ(without.texts, cached.texts);
	EXPECT_EQ(without.errors.find("could not be loaded"), std::string::npos) << without.errors;
}

TEST(TextCacheFileTest, RoundTripsAndRefusesEveryDamagedForm)
{
	std::string font = test::sandbox_root() + "/text-cache-font";
	ASSERT_TRUE(test::write_file(font, "font bytes"));
	TextCacheContents contents;
	contents.files.push_back({font, 0});
	platform::ShapedText text;
	text.width = 19.5f;
	text.glyphs.push_back({0, 42, 0, 0, 7.25f, 0});
	text.glyphs.push_back({0, 43, 7.25f, -1, 12.25f, 1});
	contents.texts.push_back({"key", text});
	platform::Glyph glyph;
	glyph.width = 2;
	glyph.height = 3;
	glyph.left = -1;
	glyph.top = 9;
	glyph.advance = 7.25f;
	glyph.coverage = {0, 10, 20, 30, 40, 255};
	contents.glyphs.push_back({42, glyph});
	contents.heights.push_back({7, font_height{9.5f, 2.5f, 1}});

	std::string bytes = platform::encode_text_cache(contents, {font});
	TextCacheContents decoded;
	ASSERT_TRUE(platform::decode_text_cache(bytes, &decoded));
	ASSERT_EQ(decoded.texts.size(), 1u);
	EXPECT_EQ(decoded.texts[0].second.glyphs.size(), 2u);
	EXPECT_EQ(decoded.texts[0].second.glyphs[1].index, 43u);
	EXPECT_FLOAT_EQ(decoded.texts[0].second.width, 19.5f);
	ASSERT_EQ(decoded.glyphs.size(), 1u);
	EXPECT_EQ(decoded.glyphs[0].second.coverage, glyph.coverage);
	EXPECT_EQ(decoded.heights[0].first, 7u);

	for (size_t length = 0; length < bytes.size(); length++)
		EXPECT_FALSE(platform::decode_text_cache(bytes.substr(0, length), &decoded)) << length;
	for (size_t at = 0; at < bytes.size(); at += 7) {
		std::string changed = bytes;
		changed[at] ^= 0x01;
		EXPECT_FALSE(platform::decode_text_cache(changed, &decoded)) << at;
	}
	// The font file changes: the stamp no longer matches.
	ASSERT_TRUE(test::write_file(font, "other font bytes"));
	EXPECT_FALSE(platform::decode_text_cache(bytes, &decoded));
}
