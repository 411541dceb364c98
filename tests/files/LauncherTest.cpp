// The launcher's file URIs: what the file manager is sent is the path with
// every byte but the unreserved ones and '/' percent-encoded.
#include <gtest/gtest.h>

#include "Launcher.h"

TEST(Launcher, FileUrisPercentEncodeAllButUnreservedBytes)
{
	struct Case {
		const char* path;
		const char* uri;
	};
	for (const Case& c : {Case{"/srv/plan.odt", "file:///srv/plan.odt"},
			 {"/a b/c'd\"e", "file:///a%20b/c%27d%22e"},
			 {"/caf\xC3\xA9/x~y_z-1.txt", "file:///caf%C3%A9/x~y_z-1.txt"},
			 {"/100%/[x]\\#?", "file:///100%25/%5Bx%5D%5C%23%3F"}})
		EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}
