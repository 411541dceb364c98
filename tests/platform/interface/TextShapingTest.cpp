// Text of every script on the offscreen display: font fallback per character
// run, Arabic joined by shaping, right-to-left order, emoji as glyphs, the
// measures matching what is drawn, and the caret stepping over graphemes.
// The fixture fonts come from the test packages (fonts-dejavu,
// fonts-wqy-microhei, fonts-noto-color-emoji); a test whose font is missing
// skips and names the package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <StringView.h>
#include <Utf8.h>

#include "Canvas.h"
#include "ControlsSupport.h"
#include "FontEngine.h"

using platform::FontEngine;

namespace {

const char* kHan = "\xe6\x97\xa5";        // 日
const char* kHanBook = "\xe6\x9c\xac";    // 本
const char* kArabicWord = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";  // سلام
const char* kFire = "\xf0\x9f\x94\xa5";   // 🔥

// The font that draws `code`, empty when fontconfig has none covering it.
std::string font_for(uint32 code)
{
	return FontEngine::Instance().FontPathFor(B_PLAIN_FACE_KIND, code);
}

class TextShapingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (FontEngine::Instance().FacePath(B_PLAIN_FACE_KIND).empty())
			GTEST_SKIP() << "fontconfig found no font (install fonts-dejavu)";
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 499, 299), "Scripts");
	}
	void TearDown() override
	{
		if (window != NULL)
			test::quit(window);
	}
	// One label per text, 30 units apart; returns the labels' pixels after
	// the window has drawn them.
	std::vector<std::vector<uint32>> Draw(const std::vector<std::string>& texts)
	{
		for (size_t i = 0; i < texts.size(); i++) {
			BStringView* label = new BStringView(
				BRect(10, 10 + 30 * i, 390, 33 + 30 * i), NULL, texts[i].c_str());
			window->AddChild(label);
		}
		window->Show();
		test::drain(window);
		std::vector<std::vector<uint32>> images;
		for (size_t i = 0; i < texts.size(); i++) {
			std::vector<uint32> image;
			for (int32 y = 10 + 30 * (int32)i; y <= 33 + 30 * (int32)i; y++)
				for (int32 x = 10; x <= 390; x++)
					image.push_back(test::pixel(window, x, y));
			images.push_back(image);
		}
		return images;
	}
	static int32 Ink(const std::vector<uint32>& image)
	{
		int32 ink = 0;
		uint32 background = image.empty() ? 0 : image.back();
		for (uint32 p : image)
			ink += p != background;
		return ink;
	}

	test::RecordingWindow* window = NULL;
	test::Watchdog watchdog{30, "TextShapingTest"};
};

}  // namespace

TEST_F(TextShapingTest, HanTakesAFallbackFontAndIsNotTheReplacementGlyph)
{
	std::string han = font_for(0x65e5);
	if (han.empty())
		GTEST_SKIP() << "no font covers U+65E5 (install fonts-wqy-microhei or fonts-noto-cjk)";
	EXPECT_NE(han, FontEngine::Instance().FacePath(B_PLAIN_FACE_KIND))
		<< "the text face has no Han; the fallback list must have supplied it";
	// Two Han characters drawn as the replacement glyph would look alike;
	// drawn from the fallback font they differ from it and from each other.
	auto images = Draw({kHan, kHanBook, "\xef\xbf\xbd", std::string("Tr\xc3\xa8s urgent ") + kHan});
	EXPECT_GT(Ink(images[0]), 20);
	EXPECT_GT(Ink(images[1]), 20);
	EXPECT_NE(images[0], images[1]);
	EXPECT_NE(images[0], images[2]) << "日 came out as the replacement glyph";
	EXPECT_NE(images[1], images[2]) << "本 came out as the replacement glyph";
	// The mixed label measures what it draws: Latin from the text face,
	// Han from the fallback, one run each.
	float width = be_plain_font->StringWidth((std::string("Tr\xc3\xa8s urgent ") + kHan).c_str());
	EXPECT_GT(width, be_plain_font->StringWidth("Tr\xc3\xa8s urgent ") + 6);
}

TEST_F(TextShapingTest, ArabicIsJoinedAndRunsRightToLeft)
{
	if (font_for(0x0633).empty())
		GTEST_SKIP() << "no font covers Arabic (install fonts-dejavu)";
	// The letters one by one, in the order an unshaped left-to-right
	// renderer puts them, and in visual (right-to-left) order.
	std::vector<std::string> letters;
	for (const char* p = kArabicWord; *p != 0;) {
		const char* start = p;
		platform::next_utf8(&p, p + strlen(p));
		letters.emplace_back(start, p - start);
	}
	ASSERT_EQ(letters.size(), 4u);
	std::string reversed;
	for (auto it = letters.rbegin(); it != letters.rend(); ++it)
		reversed += *it + "\xe2\x80\x8c";  // each isolated by a zero-width non-joiner
	std::string isolated;
	for (const std::string& letter : letters)
		isolated += letter + "\xe2\x80\x8c";

	{
		// Shaping: the seen (first letter) takes its initial form in the word,
		// another glyph than when it stands alone.
		FontEngine& engine = FontEngine::Instance();
		std::lock_guard<std::mutex> lock(engine.Lock());
		const platform::ShapedText& alone = engine.ShapeLocked(B_PLAIN_FACE_KIND, 12,
			letters[0].c_str(), (int32)letters[0].size());
		ASSERT_EQ(alone.glyphs.size(), 1u);
		uint32 isolatedGlyph = alone.glyphs[0].index;
		const platform::ShapedText& word
			= engine.ShapeLocked(B_PLAIN_FACE_KIND, 12, kArabicWord, (int32)strlen(kArabicWord));
		ASSERT_FALSE(word.glyphs.empty());
		// Visual order: the first character sits at the right end.
		EXPECT_EQ(word.glyphs.back().cluster, 0);
		EXPECT_GT(word.glyphs.front().cluster, 0);
		EXPECT_NE(word.glyphs.back().index, isolatedGlyph) << "the seen kept its isolated form";
	}
	auto images = Draw({kArabicWord, isolated, reversed});
	EXPECT_GT(Ink(images[0]), 20);
	EXPECT_NE(images[0], images[1]) << "drawn as unjoined letters, left to right";
	EXPECT_NE(images[0], images[2]) << "drawn as unjoined letters";
}

TEST_F(TextShapingTest, HebrewRunsRightToLeftInsideLatin)
{
	if (font_for(0x05e9).empty())
		GTEST_SKIP() << "no font covers Hebrew (install fonts-dejavu)";
	const char* text = "ab \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d cd";  // ab שלום cd
	FontEngine& engine = FontEngine::Instance();
	std::lock_guard<std::mutex> lock(engine.Lock());
	const platform::ShapedText& shaped
		= engine.ShapeLocked(B_PLAIN_FACE_KIND, 12, text, (int32)strlen(text));
	std::vector<int32> clusters;
	for (const platform::ShapedGlyph& glyph : shaped.glyphs)
		clusters.push_back(glyph.cluster);
	// "ab " left to right, the four Hebrew letters (2 bytes each, from
	// byte 3) right to left, then " cd".
	std::vector<int32> expected = {0, 1, 2, 9, 7, 5, 3, 11, 12, 13};
	EXPECT_EQ(clusters, expected);
}

TEST_F(TextShapingTest, EmojiIsAGlyphInColourFromTheEmojiFont)
{
	if (font_for(0x1f525).empty())
		GTEST_SKIP() << "no font covers U+1F525 (install fonts-noto-color-emoji)";
	auto images = Draw({kFire, "\xef\xbf\xbd"});
	EXPECT_GT(Ink(images[0]), 40);
	EXPECT_NE(images[0], images[1]);
	// The label draws in black: a colour glyph brings its own colours.
	int32 coloured = 0;
	for (uint32 p : images[0]) {
		int32 r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
		coloured += std::abs(r - g) > 40 || std::abs(g - b) > 40;
	}
	EXPECT_GT(coloured, 10) << "the emoji has no colour";
	EXPECT_GT(be_plain_font->StringWidth(kFire), 8);
}

TEST_F(TextShapingTest, DrawnAdvanceIsTheMeasuredWidth)
{
	const char* texts[] = {"Hamburg", "Tr\xc3\xa8s urgent \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\xa5",
		"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xce\xb1\xce\xb2\xce\xb3", kArabicWord};
	for (const char* text : texts) {
		platform::Canvas canvas(400, 30);
		platform::Paint paint{make_color(0, 0, 0), make_color(255, 255, 255), B_OP_COPY,
			B_SOLID_HIGH, 0, 0};
		float advance = canvas.DrawString(text, (int32)strlen(text), 2, 20, *be_plain_font,
			canvas.Rect(), paint);
		EXPECT_FLOAT_EQ(advance, be_plain_font->StringWidth(text)) << text;
		EXPECT_GT(advance, 10) << text;
	}
}

TEST(GraphemeTest, CaretStepsOverWholeGraphemes)
{
	struct Case {
		const char* text;
		std::vector<int32> boundaries;  // every caret stop from the start
	} cases[] = {
		{"ab", {0, 1, 2}},
		{"e\xcc\x81x", {0, 3, 4}},                      // e + combining acute
		{"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!", {0, 8, 9}},  // thumbs up + skin tone
		// woman + ZWJ + laptop: one emoji
		{"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", {0, 11}},
		// two flags: DE, FR
		{"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", {0, 8, 16}},
		{"\xe2\x9d\xa4\xef\xb8\x8f", {0, 6}},           // heart + VS16
		{"\xd8\xa8\xd9\x8e", {0, 4}},                   // beh + fatha
	};
	for (const Case& c : cases) {
		int32 length = (int32)strlen(c.text);
		std::vector<int32> forward = {0};
		for (int32 at = 0; at < length;)
			forward.push_back(at = platform::next_grapheme(c.text, length, at));
		EXPECT_EQ(forward, c.boundaries) << c.text;
		std::vector<int32> backward = {length};
		for (int32 at = length; at > 0;)
			backward.insert(backward.begin(), at = platform::previous_grapheme(c.text, length, at));
		EXPECT_EQ(backward, c.boundaries) << c.text;
	}
}
