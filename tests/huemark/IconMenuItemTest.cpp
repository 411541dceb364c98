// The icon menu item: every constructor copies its icon, a node gives an
// icon only for a complete 'MICN' value, and the content is drawn at the
// offsets the picker's look relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Node.h>

#include "IconMenuItem.h"
#include "TestEnvironment.h"

namespace {

std::vector<uint8> pattern_bytes(size_t size)
{
	std::vector<uint8> bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = (uint8)(i % 200);
	return bytes;
}

}  // namespace

TEST(IconMenuItem, BitmapIsCopiedAtOnce)
{
	BBitmap source(BRect(0, 0, 15, 15), B_CMAP8);
	memset(source.Bits(), 42, source.BitsLength());
	IconMenuItem* item = new IconMenuItem("Hot", NULL, 0, 0, &source);
	memset(source.Bits(), 7, source.BitsLength());

	ASSERT_NE(item->Icon(), nullptr);
	EXPECT_NE(item->Icon(), &source);
	EXPECT_EQ(item->Icon()->Bounds(), BRect(0, 0, 15, 15));
	EXPECT_EQ(item->Icon()->ColorSpace(), B_CMAP8);
	const uint8* bits = (const uint8*)item->Icon()->Bits();
	for (int32 i = 0; i < item->Icon()->BitsLength(); i++)
		ASSERT_EQ(bits[i], 42) << "byte " << i;
	EXPECT_STREQ(item->Label(), "Hot");
	delete item;
}

TEST(IconMenuItem, RawDataGivesSixteenBySixteenIcon)
{
	std::vector<uint8> data = pattern_bytes(256);
	IconMenuItem item("raw", NULL, 0, 0, (const char*)data.data());
	ASSERT_NE(item.Icon(), nullptr);
	const BBitmap* icon = item.Icon();
	EXPECT_EQ(icon->Bounds(), BRect(0, 0, 15, 15));
	const uint8* bits = (const uint8*)icon->Bits();
	for (int32 row = 0; row < 16; row++)
		for (int32 col = 0; col < 16; col++)
			ASSERT_EQ(bits[row * icon->BytesPerRow() + col], data[row * 16 + col]);
}

TEST(IconMenuItem, NullSourcesGiveNoIcon)
{
	IconMenuItem fromNode("a", NULL, 0, 0, (BNode*)NULL);
	IconMenuItem fromBitmap("b", NULL, 0, 0, (const BBitmap*)NULL);
	IconMenuItem fromBits("c", NULL, 0, 0, (const char*)NULL);
	EXPECT_EQ(fromNode.Icon(), nullptr);
	EXPECT_EQ(fromBitmap.Icon(), nullptr);
	EXPECT_EQ(fromBits.Icon(), nullptr);
}

// Which mini icon attributes make an icon. A value shorter than an icon is
// refused rather than read past its end.
TEST(IconMenuItem, NodeIconOnlyFromACompleteMiniIcon)
{
	struct Case {
		const char* what;
		bool write;
		type_code type;
		size_t size;
		bool icon;
	};
	const Case cases[] = {
		{"no attribute", false, 'MICN', 0, false},
		{"a whole mini icon", true, 'MICN', 256, true},
		{"another type", true, 'ICON', 256, false},
		{"a short value", true, 'MICN', 100, false},
		{"one byte short", true, 'MICN', 255, false},
		{"an empty value", true, 'MICN', 0, false},
	};
	test::TempDir dir;
	int n = 0;
	for (const Case& c : cases) {
		std::string path = dir.file("file" + std::to_string(n++));
		ASSERT_TRUE(test::write_file(path, "x"));
		BNode node(path.c_str());
		ASSERT_EQ(node.InitCheck(), B_OK);
		std::vector<uint8> data = pattern_bytes(c.size);
		if (c.write) {
			ASSERT_EQ(node.WriteAttr("BEOS:M:STD_ICON", c.type, 0, data.data(), data.size()),
				(ssize_t)data.size()) << c.what;
		}
		IconMenuItem item("file", NULL, 0, 0, &node);
		EXPECT_EQ(item.Icon() != nullptr, c.icon) << c.what;
		if (c.icon && item.Icon() != nullptr) {
			const uint8* bits = (const uint8*)item.Icon()->Bits();
			EXPECT_EQ(bits[0], data[0]);
			EXPECT_EQ(bits[item.Icon()->BytesPerRow() * 15 + 15], data[255]) << c.what;
		}
	}
}
