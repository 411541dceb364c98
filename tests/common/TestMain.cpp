// Test entry point: gives the process a private HOME and XDG directories
// before any test runs, so tests never read or write the real user's files.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

int main(int argc, char** argv)
{
	test::sandbox_root();  // creates the sandbox and points HOME and XDG_* into it
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
