// BNodeInfo: types from the attribute, from folders and links, and from the
// shared MIME data; icons on the node; and the order in which
// GetTrackerIcon looks for an icon.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <Bitmap.h>
#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include "TestEnvironment.h"

namespace {

std::unique_ptr<BBitmap> icon_of(icon_size size, uint8 fill)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, size - 1, size - 1), B_CMAP8);
	memset(bitmap->Bits(), fill, static_cast<size_t>(bitmap->BitsLength()));
	return bitmap;
}

uint8 first_pixel(const BBitmap& bitmap)
{
	return static_cast<const uint8*>(bitmap.Bits())[0];
}

uint8 tracker_icon_fill(BNodeInfo& info, icon_size size)
{
	auto bitmap = icon_of(size, 0);
	EXPECT_EQ(info.GetTrackerIcon(bitmap.get(), size), B_OK);
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	// Our test icons are one colour throughout; anything else is generic.
	for (int32 i = 1; i < bitmap->BitsLength(); i++) {
		if (bits[i] != bits[0])
			return 0;
	}
	return bits[0];
}

TEST(NodeInfo, TypeFromAttributeFolderLinkOrName)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("typed"), "x"));
	BNode typed(dir.file("typed").c_str());
	BNodeInfo info(&typed);
	ASSERT_EQ(info.SetType("text/x-huemark-test"), B_OK);
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "text/x-huemark-test");
	attr_info attr;
	ASSERT_EQ(typed.GetAttrInfo("BEOS:TYPE", &attr), B_OK);
	EXPECT_EQ(attr.type, static_cast<type_code>(B_MIME_STRING_TYPE));
	EXPECT_EQ(info.SetType("not a type"), B_BAD_VALUE);

	BNode folder(dir.path().c_str());
	ASSERT_EQ(BNodeInfo(&folder).GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-vnd.be-directory");

	ASSERT_EQ(symlink("typed", dir.file("link").c_str()), 0);
	BEntry linkEntry(dir.file("link").c_str(), false);
	BNode link(&linkEntry);
	ASSERT_EQ(BNodeInfo(&link).GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-vnd.be-symlink");

	ASSERT_TRUE(test::write_file(dir.file("zzqqxx_no_known_name"), "x"));
	BNode unknown(dir.file("zzqqxx_no_known_name").c_str());
	EXPECT_EQ(BNodeInfo(&unknown).GetType(type), B_ENTRY_NOT_FOUND);
}

TEST(NodeInfo, TypeFromSharedMimeData)
{
	if (access("/usr/share/mime/globs2", R_OK) != 0)
		GTEST_SKIP() << "shared-mime-info is not installed";
	struct Case {
		const char* name;
		const char* type;
	};
	// Extension, upper case, the longer of two matching patterns, a whole name.
	const Case cases[] = {
		{"notes.txt", "text/plain"},
		{"NOTES.TXT", "text/plain"},
		{"backup.tar.gz", "application/x-compressed-tar"},
		{"Makefile", "text/x-makefile"},
	};
	test::TempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(test::write_file(dir.file(c.name), "x"));
		BNode node(dir.file(c.name).c_str());
		char type[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(BNodeInfo(&node).GetType(type), B_OK);
		EXPECT_STREQ(type, c.type);
	}
}

TEST(NodeInfo, IconsAreStoredInTheirAttributes)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("f"), "x"));
	BNode node(dir.file("f").c_str());
	BNodeInfo info(&node);
	auto none = icon_of(B_LARGE_ICON, 0);
	EXPECT_EQ(info.GetIcon(none.get(), B_LARGE_ICON), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(info.SetIcon(icon_of(B_LARGE_ICON, 7).get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(info.SetIcon(icon_of(B_MINI_ICON, 9).get(), B_MINI_ICON), B_OK);
	attr_info attr;
	ASSERT_EQ(node.GetAttrInfo("BEOS:L:STD_ICON", &attr), B_OK);
	EXPECT_EQ(attr.type, static_cast<type_code>(B_LARGE_ICON_TYPE));
	EXPECT_EQ(attr.size, 1024);
	ASSERT_EQ(node.GetAttrInfo("BEOS:M:STD_ICON", &attr), B_OK);
	EXPECT_EQ(attr.type, static_cast<type_code>(B_MINI_ICON_TYPE));
	EXPECT_EQ(attr.size, 256);

	auto large = icon_of(B_LARGE_ICON, 0);
	auto mini = icon_of(B_MINI_ICON, 0);
	ASSERT_EQ(info.GetIcon(large.get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(info.GetIcon(mini.get(), B_MINI_ICON), B_OK);
	EXPECT_EQ(first_pixel(*large), 7);
	EXPECT_EQ(first_pixel(*mini), 9);
	// A bitmap of the wrong size is refused, not half filled.
	EXPECT_EQ(info.GetIcon(mini.get(), B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(info.SetIcon(large.get(), B_MINI_ICON), B_BAD_VALUE);

	// A damaged value (not a whole icon) does not count as an icon.
	ASSERT_EQ(node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, "short", 5), 5);
	EXPECT_EQ(info.GetIcon(large.get(), B_LARGE_ICON), B_BAD_DATA);

	ASSERT_EQ(info.SetIcon(nullptr, B_MINI_ICON), B_OK);
	EXPECT_EQ(node.GetAttrInfo("BEOS:M:STD_ICON", &attr), B_ENTRY_NOT_FOUND);
}

TEST(NodeInfo, TrackerIconLookupOrder)
{
	const char* type = "text/x-huemark-order";
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("doc"), "x"));
	BNode node(dir.file("doc").c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.SetType(type), B_OK);

	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 0) << "only the generic icon is left";

	// Sources are added from the last to the first: each must win over
	// all that came before it.
	BMimeType typeApp("application/x-vnd.test-type-app");
	ASSERT_EQ(typeApp.SetIconForType(type, icon_of(B_LARGE_ICON, 40).get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(BMimeType(type).SetPreferredApp(typeApp.Type()), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 40);

	BMimeType fileApp("application/x-vnd.test-file-app");
	ASSERT_EQ(fileApp.SetIconForType(type, icon_of(B_LARGE_ICON, 50).get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(info.SetPreferredApp(fileApp.Type()), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 50);

	ASSERT_EQ(BMimeType("text").SetIcon(icon_of(B_LARGE_ICON, 30).get(), B_LARGE_ICON), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 30);

	// A source with only the mini icon answers only for the mini size.
	ASSERT_EQ(BMimeType(type).SetIcon(icon_of(B_MINI_ICON, 21).get(), B_MINI_ICON), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 30);
	EXPECT_EQ(tracker_icon_fill(info, B_MINI_ICON), 21);
	ASSERT_EQ(BMimeType(type).SetIcon(icon_of(B_LARGE_ICON, 20).get(), B_LARGE_ICON), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 20);

	ASSERT_EQ(info.SetIcon(icon_of(B_LARGE_ICON, 10).get(), B_LARGE_ICON), B_OK);
	EXPECT_EQ(tracker_icon_fill(info, B_LARGE_ICON), 10);
	EXPECT_EQ(tracker_icon_fill(info, B_MINI_ICON), 21);
}

TEST(NodeInfo, GenericIconsForEachKindOfEntry)
{
	test::TempDir dir;
	ASSERT_TRUE(test::write_file(dir.file("document"), "x"));
	ASSERT_TRUE(test::write_file(dir.file("program"), "x"));
	ASSERT_EQ(chmod(dir.file("program").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
	ASSERT_EQ(symlink("document", dir.file("link").c_str()), 0);

	std::string icons[4];
	const char* names[4] = {"document", "program", "folder", "link"};
	for (int i = 0; i < 4; i++) {
		BEntry entry(dir.file(names[i]).c_str(), false);
		BNode node(&entry);
		BNodeInfo info(&node);
		for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
			auto bitmap = icon_of(size, 0);
			ASSERT_EQ(info.GetTrackerIcon(bitmap.get(), size), B_OK) << names[i];
			const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
			int transparent = 0;
			for (int32 p = 0; p < bitmap->BitsLength(); p++)
				transparent += bits[p] == B_TRANSPARENT_MAGIC_CMAP8;
			EXPECT_GT(transparent, 0) << names[i] << " has no transparent edge";
			EXPECT_LT(transparent, bitmap->BitsLength() * 3 / 4) << names[i] << " is mostly empty";
			icons[i] = std::string(reinterpret_cast<const char*>(bits),
				static_cast<size_t>(bitmap->BitsLength()));
		}
	}
	for (int i = 0; i < 4; i++) {
		for (int j = i + 1; j < 4; j++)
			EXPECT_NE(icons[i], icons[j]) << names[i] << " and " << names[j];
	}

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(dir.file("folder").c_str(), &ref), B_OK);
	auto bitmap = icon_of(B_LARGE_ICON, 0);
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, bitmap.get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(get_ref_for_path(dir.file("gone").c_str(), &ref), B_OK);
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, bitmap.get(), B_LARGE_ICON), B_ENTRY_NOT_FOUND);
}

}  // namespace
