// libXrandr, loaded when the X11 display's event thread starts: the real
// library gives every call the backend makes, and a missing or foreign one
// fails with a reason that names it (the backend then treats the server as
// one without RandR; monitors and screen changes with RandR are
// PopUpMenuXTest's and ScreenChangeXTest's).
#include <gtest/gtest.h>

#include <string>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "RandrCalls.h"

namespace {

using platform::load_randr_calls;
using platform::RandrCalls;

TEST(RandrCallsTest, LoadsLibXrandrAndFailsWithTheReasonOtherwise)
{
	RandrCalls calls = {};
	std::string why;
	ASSERT_TRUE(load_randr_calls("libXrandr.so.2", &calls, &why)) << why;
	const void* slots[] = {(void*)calls.query_extension, (void*)calls.query_version,
		(void*)calls.select_input, (void*)calls.update_configuration, (void*)calls.get_monitors,
		(void*)calls.free_monitors};
	for (const void* slot : slots)
		EXPECT_NE(slot, nullptr);
	EXPECT_NE(platform::randr_calls(), nullptr) << "the process's table loads too";

	calls = {};
	EXPECT_FALSE(load_randr_calls("libhuemark-not-installed.so.0", &calls, &why));
	EXPECT_EQ(why.find("RandR cannot be loaded ("), 0u) << why;
	EXPECT_NE(why.find("libhuemark-not-installed.so.0"), std::string::npos) << why;

	EXPECT_FALSE(load_randr_calls(EMPTY_LIBRARY, &calls, &why));
	EXPECT_EQ(why, std::string(EMPTY_LIBRARY) + " has no XRRQueryExtension");
}

}  // namespace
