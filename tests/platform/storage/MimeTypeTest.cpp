// BMimeType on the per-user type database of the test's own XDG data home.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <Bitmap.h>
#include <MimeType.h>

#include "TestEnvironment.h"

namespace {

std::unique_ptr<BBitmap> icon_of(icon_size size, uint8 fill)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, size - 1, size - 1), B_CMAP8);
	memset(bitmap->Bits(), fill, static_cast<size_t>(bitmap->BitsLength()));
	return bitmap;
}

TEST(MimeType, ValidityAndSupertype)
{
	struct Case {
		const char* type;
		bool valid;
	};
	const Case cases[] = {
		{"text/plain", true},
		{"text", true},
		{"application/x-vnd.zendrik.huemark", true},
		{"", false},
		{"text/", false},
		{"/plain", false},
		{"a/b/c", false},
		{"../../etc", false},
		{"text/pl ain", false},
		{nullptr, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.type ? c.type : "(null)");
		EXPECT_EQ(BMimeType::IsValid(c.type), c.valid);
		EXPECT_EQ(BMimeType(c.type).InitCheck(), c.valid ? B_OK : B_BAD_VALUE);
	}
	BMimeType super;
	ASSERT_EQ(BMimeType("text/plain").GetSupertype(&super), B_OK);
	EXPECT_STREQ(super.Type(), "text");
	EXPECT_TRUE(super.IsSupertypeOnly());
	EXPECT_EQ(super.GetSupertype(&super), B_BAD_VALUE);
	EXPECT_TRUE(BMimeType("Text/Plain") == "text/plain");
}

TEST(MimeType, IconsPreferredAppAndIconsForTypesPersist)
{
	BMimeType type("image/x-huemark-test");
	auto bitmap = icon_of(B_LARGE_ICON, 0);
	EXPECT_EQ(type.GetIcon(bitmap.get(), B_LARGE_ICON), B_ENTRY_NOT_FOUND);
	char signature[B_MIME_TYPE_LENGTH];
	EXPECT_EQ(type.GetPreferredApp(signature), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(type.IsInstalled());

	ASSERT_EQ(type.SetIcon(icon_of(B_LARGE_ICON, 3).get(), B_LARGE_ICON), B_OK);
	ASSERT_EQ(type.SetPreferredApp("application/x-vnd.test-viewer"), B_OK);
	EXPECT_TRUE(type.IsInstalled());
	EXPECT_EQ(type.SetPreferredApp("no good"), B_BAD_VALUE);

	// A fresh object reads what the database holds, as another process would.
	BMimeType again("image/x-huemark-test");
	ASSERT_EQ(again.GetIcon(bitmap.get(), B_LARGE_ICON), B_OK);
	EXPECT_EQ(static_cast<uint8*>(bitmap->Bits())[1023], 3);
	auto mini = icon_of(B_MINI_ICON, 0);
	EXPECT_EQ(again.GetIcon(mini.get(), B_MINI_ICON), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(again.GetPreferredApp(signature, B_OPEN), B_OK);
	EXPECT_STREQ(signature, "application/x-vnd.test-viewer");

	BMimeType app("application/x-vnd.test-viewer");
	ASSERT_EQ(app.SetIconForType("image/x-huemark-test", icon_of(B_MINI_ICON, 6).get(),
		B_MINI_ICON), B_OK);
	ASSERT_EQ(app.GetIconForType("image/x-huemark-test", mini.get(), B_MINI_ICON), B_OK);
	EXPECT_EQ(static_cast<uint8*>(mini->Bits())[0], 6);
	EXPECT_EQ(app.GetIconForType("image/x-huemark-test", bitmap.get(), B_LARGE_ICON),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(app.GetIconForType("image/other", mini.get(), B_MINI_ICON), B_ENTRY_NOT_FOUND);
	// A wrong-sized bitmap is refused.
	EXPECT_EQ(app.SetIconForType("image/x-huemark-test", bitmap.get(), B_MINI_ICON), B_BAD_VALUE);

	ASSERT_EQ(type.SetIcon(nullptr, B_LARGE_ICON), B_OK);
	EXPECT_EQ(type.GetIcon(bitmap.get(), B_LARGE_ICON), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(type.Delete(), B_OK);
	EXPECT_FALSE(type.IsInstalled());
}

}  // namespace
