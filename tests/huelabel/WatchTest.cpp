// find --watch: the current set, then "+ path" and "- path" as another
// process labels and unlabels files on a volume with the label index.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <FsInfo.h>
#include <TypeConstants.h>

#include "../huemark/helpers/ChildProcess.h"
#include "../platform/storage/NodeTestSupport.h"
#include "HuelabelRunner.h"
#include "TestEnvironment.h"

namespace {

using huelabel_test::run;

TEST(HuelabelWatch, SeesLabelsSetByAnotherProcess)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	test::Watchdog watchdog(90, "find --watch");
	nodetest::ScopedMount volume("tmpfs", "size=4m");
	ASSERT_TRUE(volume.mounted());
	int32 device = dev_for_path(volume.path().c_str());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);

	std::string before = volume.file("before");
	std::string later = volume.file("later file");
	std::string other = volume.file("other");
	for (const std::string& path : {before, later, other})
		ASSERT_TRUE(test::write_file(path, "x"));
	ASSERT_EQ(run({"set", "Hot", before}).code, 0);

	test::ChildProcess watch(huelabel_test::program(), {"find", "--watch", "Hot", volume.path()});
	ASSERT_TRUE(watch.Started());
	ASSERT_TRUE(watch.WaitForOutput(before + "\n", 30)) << watch.Output();

	ASSERT_EQ(run({"set", "Hot", later}).code, 0);
	EXPECT_TRUE(watch.WaitForOutput("+ " + later + "\n", 30)) << watch.Output();
	// Another label is no change for a watch of Hot; a change from Hot is.
	ASSERT_EQ(run({"set", "Cool", other}).code, 0);
	ASSERT_EQ(run({"set", "Cool", before}).code, 0);
	EXPECT_TRUE(watch.WaitForOutput("- " + before + "\n", 30)) << watch.Output();
	ASSERT_EQ(run({"clear", later}).code, 0);
	EXPECT_TRUE(watch.WaitForOutput("- " + later + "\n", 30)) << watch.Output();

	EXPECT_EQ(watch.Output(), before + "\n+ " + later + "\n- " + before + "\n- " + later + "\n");
	kill(watch.Pid(), SIGTERM);
	int code = -1;
	EXPECT_TRUE(watch.Wait(30, &code));
	EXPECT_EQ(code, 0);
}

TEST(HuelabelWatch, NeedsALabelIndex)
{
	test::TempDir dir;
	huelabel_test::Result result = run({"find", "--watch", dir.path()});
	EXPECT_EQ(result.code, 1);
	EXPECT_NE(result.err.find("has no label index"), std::string::npos) << result.err;
}

}  // namespace
