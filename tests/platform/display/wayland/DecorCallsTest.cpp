// libdecor, loaded at the first window that needs client-side decorations:
// the real library gives every call, and a missing or foreign one fails
// with a reason that names it (the window is then left undecorated; the
// decorated windows themselves are WaylandOnWestonTest's).
#include "DecorCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::wayland::DecorCalls;
using platform::wayland::load_decor_calls;

TEST(DecorCallsTest, LoadsLibdecorAndFailsWithTheReasonOtherwise)
{
	DecorCalls calls = {};
	std::string why;
	ASSERT_TRUE(load_decor_calls("libdecor-0.so.0", &calls, &why)) << why;
	EXPECT_NE(calls.context_new, nullptr);
	EXPECT_NE(calls.configuration_get_window_state, nullptr);

	calls = {};
	EXPECT_FALSE(load_decor_calls("libhuemark-not-installed.so.0", &calls, &why));
	EXPECT_EQ(why.find("libdecor cannot be loaded ("), 0u) << why;
	EXPECT_NE(why.find("libhuemark-not-installed.so.0"), std::string::npos) << why;

	EXPECT_FALSE(load_decor_calls(EMPTY_LIBRARY, &calls, &why));
	EXPECT_EQ(why, std::string(EMPTY_LIBRARY) + " has no libdecor_new");
}

}  // namespace
