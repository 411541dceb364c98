// The owning descriptor closes exactly once, whoever ends up owning it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include <FileDescriptor.h>

namespace {

using platform::FileDescriptor;

bool is_open(int fd)
{
	return fcntl(fd, F_GETFD) != -1;
}

int open_null()
{
	return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(FileDescriptor, ClosesOnDestructionResetAndMoveAssignmentButNotAfterRelease)
{
	int raw = open_null();
	ASSERT_GE(raw, 0);
	{
		FileDescriptor fd(raw);
		EXPECT_TRUE(fd.IsValid());
		EXPECT_EQ(fd.Get(), raw);
	}
	EXPECT_FALSE(is_open(raw)) << "destruction closes";

	FileDescriptor first(open_null());
	int firstRaw = first.Get();
	FileDescriptor second(std::move(first));
	EXPECT_FALSE(first.IsValid());
	EXPECT_EQ(second.Get(), firstRaw);
	EXPECT_TRUE(is_open(firstRaw)) << "a move hands over, it does not close";

	FileDescriptor third(open_null());
	int thirdRaw = third.Get();
	third = std::move(second);
	EXPECT_FALSE(is_open(thirdRaw)) << "assignment closes what was held";
	EXPECT_EQ(third.Get(), firstRaw);
	third = std::move(third);
	EXPECT_TRUE(is_open(firstRaw)) << "self-assignment keeps it";

	int released = third.Release();
	EXPECT_FALSE(third.IsValid());
	third.Reset();
	EXPECT_TRUE(is_open(released)) << "released: the caller owns it";

	third.Reset(released);
	third.Reset(released);
	EXPECT_TRUE(is_open(released)) << "resetting to the same descriptor keeps it";
	third.Reset();
	EXPECT_FALSE(is_open(released));

	// Owners in a container close with it.
	std::vector<FileDescriptor> many;
	std::vector<int> raws;
	for (int i = 0; i < 8; i++) {
		many.emplace_back(open_null());
		raws.push_back(many.back().Get());
	}
	many.clear();
	for (int r : raws)
		EXPECT_FALSE(is_open(r));
}

}  // namespace
