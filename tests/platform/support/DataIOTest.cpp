#include <DataIO.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(MallocIO, GrowsZeroFillsGapsAndSeeks)
{
	BMallocIO io;
	io.SetBlockSize(7);
	EXPECT_EQ(io.Write("hello", 5), 5);
	EXPECT_EQ(io.Position(), 5);
	EXPECT_EQ(io.WriteAt(10, "!", 1), 1);  // leaves a gap of five bytes
	ASSERT_EQ(io.BufferLength(), 11u);
	EXPECT_EQ(std::string(static_cast<const char*>(io.Buffer()), 11), std::string("hello\0\0\0\0\0!", 11));

	EXPECT_EQ(io.Seek(-1, SEEK_END), 10);
	char c = 0;
	EXPECT_EQ(io.Read(&c, 1), 1);
	EXPECT_EQ(c, '!');
	EXPECT_EQ(io.Read(&c, 1), 0);  // at the end
	EXPECT_EQ(io.Seek(-100, SEEK_CUR), B_BAD_VALUE);
	EXPECT_EQ(io.Position(), 11);

	ASSERT_EQ(io.SetSize(2), B_OK);
	off_t size = 0;
	ASSERT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 2);
	char buffer[8] = {};
	EXPECT_EQ(io.ReadAt(0, buffer, sizeof(buffer)), 2);
	EXPECT_STREQ(buffer, "he");
	EXPECT_EQ(io.ReadAt(-1, buffer, 1), B_BAD_VALUE);

	// Many small writes stay correct across reallocations.
	BMallocIO big;
	for (int i = 0; i < 100000; i++) {
		unsigned char byte = static_cast<unsigned char>(i);
		ASSERT_EQ(big.Write(&byte, 1), 1);
	}
	ASSERT_EQ(big.BufferLength(), 100000u);
	EXPECT_EQ(static_cast<const unsigned char*>(big.Buffer())[99999], static_cast<unsigned char>(99999));
}

TEST(MemoryIO, StaysWithinTheCallersBuffer)
{
	char storage[8];
	memset(storage, 'x', sizeof(storage));
	BMemoryIO io(static_cast<void*>(storage), 6);
	EXPECT_EQ(io.Write("abcdefgh", 8), 6);  // short write at the capacity
	EXPECT_EQ(io.Write("z", 1), B_BUFFER_OVERFLOW);
	EXPECT_EQ(storage[6], 'x');              // never past the given length
	EXPECT_EQ(io.SetSize(7), B_BAD_VALUE);
	ASSERT_EQ(io.SetSize(3), B_OK);
	char buffer[8] = {};
	EXPECT_EQ(io.ReadAt(1, buffer, 8), 2);
	EXPECT_STREQ(buffer, "bc");

	const char text[] = "read only";
	BMemoryIO reader(static_cast<const void*>(text), 4);
	EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(reader.SetSize(1), B_NOT_ALLOWED);
	char word[8] = {};
	size_t got = 0;
	EXPECT_EQ(reader.ReadExactly(word, 4, &got), B_OK);
	EXPECT_STREQ(word, "read");
	EXPECT_EQ(reader.ReadExactly(word, 1, &got), B_ERROR);  // the stream ended early
	EXPECT_EQ(got, 0u);
}
