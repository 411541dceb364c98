/*
 * Exercises BMessage from filling and lookup to removal, replacement, flattening, parsing damaged
 * input and printing. The flattened bytes serve as the main measure of equality, so a changed
 * field order, size or value shows up as a mismatch. Many tests share one fixed message, built by
 * one helper and checked by its twin, so those two must change together. The front-removal test
 * instead keeps lists of integer ids beside a live message, rebuilds a fresh message from the ids
 * after each random step and compares the two.
 */
#include <Message.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <EntryRef.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include "TestEnvironment.h"

namespace {

// Returns exactly FlattenedSize() bytes, so callers can use the vector's size as the message
// length. The checks are EXPECT because gtest's ASSERT macros return without a value and only
// compile in void functions; a failure here is recorded and the caller goes on.
std::vector<char>
flatten(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	EXPECT_GT(size, 0);
	std::vector<char> buffer(static_cast<size_t>(size));
	EXPECT_EQ(message.Flatten(buffer.data(), size), B_OK);
	return buffer;
}

// Sets the directory path separately because the entry_ref constructor used here takes only
// device, directory and name. A ref made without this helper has no path, which every_type() uses
// for its second ref.
entry_ref
make_ref(int32 device, int64 directory, const char* name, const char* path)
{
	entry_ref ref(device, directory, name);
	EXPECT_EQ(ref.set_directory_path(path), B_OK);
	return ref;
}

// One field of every type, several items where the type allows, the way
// programs fill messages.
BMessage
every_type()
{
	BMessage inner('innr');
	inner.AddString("text", "nested");
	inner.AddInt32("n", 5);

	BMessage message('test');
	message.AddBool("bool", true);
	message.AddBool("bool", false);
	message.AddInt8("int8", -8);
	message.AddInt16("int16", -1600);
	// The lowest int32 comes first and 32 second, so the reader tests both an extreme value and
	// access by index. The order of items within a name matters to expect_every_type().
	message.AddInt32("int32", INT32_MIN);
	message.AddInt32("int32", 32);
	message.AddInt64("int64", INT64_MAX);
	message.AddFloat("float", 1.5f);
	message.AddDouble("double", -2.25e300);
	message.AddString("string", "Essential");
	message.AddString("string", "");
	message.AddString("string", BString("In Progress"));
	message.AddPoint("point", BPoint(200, 100));
	message.AddRect("rect", BRect(10, 20, 300.5f, 400));
	entry_ref a = make_ref(3, 123456789012LL, "a file.txt", "/tmp/some dir");
	// This ref deliberately gets no directory path, and the reader expects a null path back rather
	// than an empty string.
	entry_ref b(4, 2, "no path");
	message.AddRef("refs", &a);
	message.AddRef("refs", &b);
	message.AddMessage("message", &inner);
	// Only the address is stored. It belongs to a local object, so readers may compare it with
	// null but must not follow it.
	message.AddPointer("pointer", &message);
	const unsigned char colour[4] = { 255, 163, 0, 255 };
	// The last argument marks the items as fixed in size; the "raw" items below pass false and so
	// may differ in length.
	message.AddData("box1", B_ANY_TYPE, colour, 4, true);
	message.AddData("raw", B_RAW_TYPE, "abc", 3, false);
	// An empty item between two filled ones checks that item boundaries hold when an item has no
	// bytes: the next item must still be found at index 2.
	message.AddData("raw", B_RAW_TYPE, "", 0, false);
	message.AddData("raw", B_RAW_TYPE, "longer item", 11, false);
	return message;
}

// Takes any message that should equal every_type(), whether original, copied or parsed. ASSERT is
// used where later lines depend on the result, but it leaves only this helper, so the calling test
// still runs on.
void
expect_every_type(const BMessage& m)
{
	EXPECT_EQ(m.what, 'test');
	bool flag = false;
	EXPECT_EQ(m.FindBool("bool", 0, &flag), B_OK);
	EXPECT_TRUE(flag);
	EXPECT_EQ(m.FindBool("bool", 1, &flag), B_OK);
	EXPECT_FALSE(flag);
	int8 i8 = 0;
	int16 i16 = 0;
	int32 i32 = 0;
	int64 i64 = 0;
	float f = 0;
	double d = 0;
	EXPECT_EQ(m.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	EXPECT_EQ(m.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -1600);
	EXPECT_EQ(m.FindInt32("int32", &i32), B_OK);
	EXPECT_EQ(i32, INT32_MIN);
	EXPECT_EQ(m.FindInt32("int32", 1, &i32), B_OK);
	EXPECT_EQ(i32, 32);
	EXPECT_EQ(m.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, INT64_MAX);
	EXPECT_EQ(m.FindFloat("float", &f), B_OK);
	EXPECT_EQ(f, 1.5f);
	EXPECT_EQ(m.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, -2.25e300);
	EXPECT_STREQ(m.FindString("string"), "Essential");
	EXPECT_STREQ(m.FindString("string", 1), "");
	BString s;
	EXPECT_EQ(m.FindString("string", 2, &s), B_OK);
	EXPECT_STREQ(s.String(), "In Progress");
	BPoint point;
	EXPECT_EQ(m.FindPoint("point", &point), B_OK);
	EXPECT_EQ(point, BPoint(200, 100));
	BRect rect;
	EXPECT_EQ(m.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(rect.left, 10);
	EXPECT_EQ(rect.top, 20);
	EXPECT_EQ(rect.right, 300.5f);
	EXPECT_EQ(rect.bottom, 400);

	entry_ref ref;
	ASSERT_EQ(m.FindRef("refs", 0, &ref), B_OK);
	EXPECT_EQ(ref.device, 3);
	EXPECT_EQ(ref.directory, 123456789012LL);
	EXPECT_STREQ(ref.name, "a file.txt");
	EXPECT_STREQ(ref.directory_path(), "/tmp/some dir");
	// The same ref object is used again, still holding the path of the first item. The null path
	// expected below therefore also proves that FindRef clears what an earlier lookup left behind.
	ASSERT_EQ(m.FindRef("refs", 1, &ref), B_OK);
	EXPECT_STREQ(ref.name, "no path");
	EXPECT_EQ(ref.directory_path(), nullptr);

	BMessage inner;
	ASSERT_EQ(m.FindMessage("message", &inner), B_OK);
	EXPECT_EQ(inner.what, 'innr');
	EXPECT_STREQ(inner.FindString("text"), "nested");
	EXPECT_EQ(inner.GetInt32("n", 0), 5);

	void* pointer = nullptr;
	EXPECT_EQ(m.FindPointer("pointer", &pointer), B_OK);
	EXPECT_NE(pointer, nullptr);

	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(m.FindData("box1", B_ANY_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, 4);
	// The escapes are the colour from every_type() in hex: 255, 163, 0, 255 is ff a3 00 ff. memcmp
	// is needed because the third byte is zero and would end a string comparison.
	EXPECT_EQ(memcmp(data, "\xff\xa3\x00\xff", 4), 0);
	ASSERT_EQ(m.FindData("raw", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	ASSERT_EQ(m.FindData("raw", B_RAW_TYPE, 2, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), "longer item");

	type_code type = 0;
	int32 count = 0;
	// Starts as true so that the false expected for "raw" must have been written by GetInfo. The
	// "box1" check then starts from false and expects true, for the same reason.
	bool fixed = true;
	ASSERT_EQ(m.GetInfo("raw", &type, &count, &fixed), B_OK);
	EXPECT_EQ(type, static_cast<type_code>(B_RAW_TYPE));
	EXPECT_EQ(count, 3);
	EXPECT_FALSE(fixed);
	ASSERT_EQ(m.GetInfo("box1", &type, &count, &fixed), B_OK);
	EXPECT_TRUE(fixed);
	// Counts names, not items: "raw" holds three items but adds one. A field added to every_type()
	// must raise this number.
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), 15);
}

}  // namespace

// Checks the built message before flattening it, so a failure there points to adding or finding
// rather than to the flat format.
TEST(Message, EveryTypeSurvivesFlatteningThroughBufferAndStream)
{
	BMessage original = every_type();
	expect_every_type(original);

	std::vector<char> flat = flatten(original);
	BMessage fromBuffer;
	ASSERT_EQ(fromBuffer.Unflatten(flat.data(), flat.size()), B_OK);
	expect_every_type(fromBuffer);
	// Without a size argument the parser has only the total in the message's own header to tell it
	// where to stop.
	BMessage fromUnsized;
	ASSERT_EQ(fromUnsized.Unflatten(flat.data()), B_OK);
	expect_every_type(fromUnsized);

	// Two messages back to back in one stream: each Unflatten takes exactly
	// its own bytes.
	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(original.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, original.FlattenedSize());
	BMessage second(B_QUIT_REQUESTED);
	second.AddInt32("device", 7);
	ASSERT_EQ(second.Flatten(&stream), B_OK);
	// Both messages have been written, so the position is at the end. Without the rewind the first
	// Unflatten would find nothing to read.
	stream.Seek(0, SEEK_SET);
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	expect_every_type(fromStream);
	BMessage next;
	ASSERT_EQ(next.Unflatten(&stream), B_OK);
	EXPECT_EQ(next.what, static_cast<uint32>(B_QUIT_REQUESTED));
	EXPECT_EQ(next.GetInt32("device", 0), 7);

	// Flattening again gives the same bytes: field order and sizes are kept.
	EXPECT_EQ(flatten(fromStream), flat);
	// The copy constructor and the assignment operator are chained after the stream read, so a
	// loss in any of the three changes the final bytes.
	BMessage copy(fromStream);
	BMessage assigned;
	assigned = copy;
	EXPECT_EQ(flatten(assigned), flat);
}

// Uses the same kinds of field as a small settings file and goes through the disk, so the bytes
// are compared by size and then parsed again.
TEST(Message, SettingsFileRoundTripThroughARealFile)
{
	test::TempDir dir;
	std::string path = dir.file("Huemark");
	BMessage settings;
	settings.AddPoint("winloc", BPoint(200, 100));
	settings.AddBool("DoTint", false);
	settings.AddBool("DoModify", true);
	for (int i = 1; i <= 7; i++) {
		std::string box = "box" + std::to_string(i);
		std::string label = "label" + std::to_string(i);
		// The first byte is the box number, which lets the check at the end tell the boxes apart:
		// "box3" must start with 3.
		const unsigned char colour[4] = { static_cast<unsigned char>(i), 0, 0, 255 };
		ASSERT_EQ(settings.AddData(box.c_str(), B_ANY_TYPE, colour, 4, true), B_OK);
		ASSERT_EQ(settings.AddString(label.c_str(), ("Name " + std::to_string(i)).c_str()), B_OK);
	}
	std::vector<char> flat = flatten(settings);
	// The string is built from pointer and length because flattened data contains zero bytes,
	// which would cut short a string built from the pointer alone.
	ASSERT_TRUE(test::write_file(path, std::string(flat.data(), flat.size())));

	// The file holds the flattened message and nothing else.
	std::string contents = test::read_file(path);
	ASSERT_EQ(contents.size(), flat.size());
	BMessage loaded;
	ASSERT_EQ(loaded.Unflatten(contents.data(), contents.size()), B_OK);
	EXPECT_EQ(loaded.what, 0u);
	// The defaults are the opposite of the stored values, so a lost field fails the test instead
	// of passing through its default.
	EXPECT_FALSE(loaded.GetBool("DoTint", true));
	EXPECT_TRUE(loaded.GetBool("DoModify", false));
	EXPECT_STREQ(loaded.FindString("label7"), "Name 7");
	EXPECT_TRUE(loaded.HasString("label1"));
	EXPECT_FALSE(loaded.HasString("label8"));
	const void* data;
	ssize_t size;
	ASSERT_EQ(loaded.FindData("box3", B_ANY_TYPE, &data, &size), B_OK);
	EXPECT_EQ(static_cast<const unsigned char*>(data)[0], 3);
}

TEST(Message, FailedLookupsGiveTheirStatusAndLeaveValuesAlone)
{
	BMessage m;
	m.AddInt32("number", 1);
	m.AddString("text", "x");
	int32 value = 42;
	const char* text = "untouched";
	// The calls run while the array is being filled, in the order written, all on the same
	// message. Since each one must fail, "number" keeps its single item and "text" its string, and
	// later rows rely on that: index 1 is past the end only while "number" has one item.
	struct Case {
		const char* what;
		status_t got;
		status_t expected;
	} cases[] = {
		{ "missing", m.FindInt32("missing", &value), B_NAME_NOT_FOUND },
		{ "wrong type", m.FindInt32("text", &value), B_BAD_TYPE },
		{ "past the items", m.FindInt32("number", 1, &value), B_BAD_INDEX },
		{ "negative index", m.FindInt32("number", -1, &value), B_BAD_INDEX },
		{ "string as int", m.FindString("number", &text), B_BAD_TYPE },
		{ "null name", m.FindInt32(nullptr, &value), B_BAD_VALUE },
		{ "add null name", m.AddInt32(nullptr, 1), B_BAD_VALUE },
		{ "add other type", m.AddString("number", "2"), B_BAD_TYPE },
		{ "mixed fixed sizes", m.AddData("number", B_INT32_TYPE, "12345678", 8, true), B_MISMATCHED_VALUES },
		{ "remove missing", m.RemoveData("missing"), B_NAME_NOT_FOUND },
		{ "remove past end", m.RemoveData("number", 3), B_BAD_INDEX },
		{ "replace missing", m.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND },
		{ "replace wrong type", m.ReplaceInt32("text", 1), B_BAD_TYPE },
		{ "replace past end", m.ReplaceInt32("number", 1, 5), B_BAD_INDEX },
		{ "info of missing", m.GetInfo("missing", nullptr), B_NAME_NOT_FOUND },
		{ "info past names", m.GetInfo(B_INT32_TYPE, 1, static_cast<const char**>(nullptr), nullptr), B_BAD_INDEX },
		{ "info of absent type", m.GetInfo(B_RECT_TYPE, 0, static_cast<const char**>(nullptr), nullptr), B_BAD_TYPE },
		{ "string without NUL", m.AddData("bad", B_STRING_TYPE, "abc", 3, false), B_BAD_VALUE },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.got, c.expected) << c.what;
	// The failing lookups above share these two variables, so one write by any of them shows here.
	EXPECT_EQ(value, 42);
	EXPECT_STREQ(text, "untouched");
	EXPECT_EQ(m.FindString("missing"), nullptr);
	// The default is returned for a field of another type as well as for a missing one.
	EXPECT_EQ(m.GetString("number", "default"), std::string("default"));
	EXPECT_FALSE(m.HasInt32("number", 1));
	EXPECT_TRUE(m.HasData("text"));
	// A refused add must not leave an empty field behind under the new name.
	EXPECT_FALSE(m.HasData("bad"));

	// A scalar field filled through AddData with another size is not read
	// as that scalar.
	m.AddData("wide", B_INT32_TYPE, "12345678", 8, true);
	// The data is 8 bytes under a type whose scalar takes 4. Adding it is allowed, since it is the
	// first item of its name, so the size has to be caught on reading.
	EXPECT_EQ(m.FindInt32("wide", &value), B_BAD_DATA);

	// A ref whose name is more than one component is refused.
	entry_ref escaping(1, 2, "../etc/passwd");
	EXPECT_EQ(m.AddRef("refs", &escaping), B_BAD_VALUE);
	EXPECT_FALSE(m.HasRef("refs"));
}

TEST(Message, RemoveDataShiftsLaterItemsDown)
{
	BMessage refs(B_REFS_RECEIVED);
	for (int i = 0; i < 4; i++) {
		entry_ref ref = make_ref(1, 100 + i, ("file" + std::to_string(i)).c_str(), "/tmp");
		ASSERT_EQ(refs.AddRef("refs", &ref), B_OK);
	}
	refs.AddInt32("other", 9);

	// Consume the refs the way the labelling engine does.
	std::vector<std::string> seen;
	// Item 0 is read and removed in turn, so the loop ends only because removing the last item
	// takes the whole field away and FindRef then fails.
	entry_ref ref;
	while (refs.FindRef("refs", &ref) == B_OK) {
		seen.push_back(ref.name);
		ASSERT_EQ(refs.RemoveData("refs", 0), B_OK);
	}
	EXPECT_EQ(seen, (std::vector<std::string>{ "file0", "file1", "file2", "file3" }));
	EXPECT_FALSE(refs.HasRef("refs"));
	EXPECT_EQ(refs.GetInfo("refs", nullptr), B_NAME_NOT_FOUND);
	EXPECT_EQ(refs.GetInt32("other", 0), 9);

	// Removing from the middle of fixed and variable fields.
	BMessage m;
	// Both fields start with five items: 0, 10, 20, 30, 40 and "0" to "4". Removing index 2 takes
	// out 20, and index 1 takes out "1", which leaves the two sequences expected below.
	for (int32 i = 0; i < 5; i++) {
		m.AddInt32("n", i * 10);
		m.AddString("s", std::to_string(i).c_str());
	}
	ASSERT_EQ(m.RemoveData("n", 2), B_OK);
	ASSERT_EQ(m.RemoveData("s", 1), B_OK);
	std::vector<int32> numbers;
	int32 n;
	for (int32 i = 0; m.FindInt32("n", i, &n) == B_OK; i++)
		numbers.push_back(n);
	EXPECT_EQ(numbers, (std::vector<int32>{ 0, 10, 30, 40 }));
	std::string strings;
	for (int32 i = 0; m.FindString("s", i) != nullptr; i++)
		strings += m.FindString("s", i);
	EXPECT_EQ(strings, "0234");
	// And the result flattens and reads back the same.
	BMessage back;
	std::vector<char> flat = flatten(m);
	ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
	// Index 3 is the last of the four strings left; it was index 4 before the removal.
	EXPECT_STREQ(back.FindString("s", 3), "4");
	EXPECT_EQ(back.GetInt32("n", -1), 0);

	EXPECT_EQ(m.RemoveName("n"), B_OK);
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), 1);
	m.MakeEmpty();
	EXPECT_TRUE(m.IsEmpty());
}

namespace {

// A model of a message's fields for the front-removal test: each field
// holds item ids, and `add_item`/`replace_item`/`expect_item` turn an id
// into that field's value, so the expected message can be rebuilt from
// the ids alone.
struct ModelField {
	const char* name;
	type_code type;
	// Kept in the order of the message's items, so position i here is index i there.
	std::vector<int32> ids;
};

// Needs an id of zero or more. With modulus 40, id 45 gives 45 % 40 = 5 copies of 'a' + 19, which
// is "ttttt", while id 80 gives an empty string.
std::string
variable_bytes(int32 id, int32 modulus)
{
	// Lengths vary from empty upwards, so replacing grows and shrinks items.
	return std::string(static_cast<size_t>(id % modulus), static_cast<char>('a' + id % 26));
}

// Id 7 gives directory 7, name "file7" and path "/tmp/dir2". Directory and name are unique to the
// id, while five paths are shared among all refs.
entry_ref
model_ref(int32 id)
{
	return make_ref(1, id, ("file" + std::to_string(id)).c_str(),
		("/tmp/dir" + std::to_string(id % 5)).c_str());
}

// The field's type decides how an id becomes a value. replace_item() and expect_item() must use
// the same mapping, or the rebuilt message would differ from the live one without any fault in
// BMessage.
void
add_item(BMessage* m, const ModelField& f, int32 id)
{
	switch (f.type) {
		case B_INT32_TYPE:
			ASSERT_EQ(m->AddInt32(f.name, id), B_OK);
			break;
		case B_ANY_TYPE:
			ASSERT_EQ(m->AddData(f.name, B_ANY_TYPE, &id, sizeof(id), true), B_OK);
			break;
		case B_STRING_TYPE:
			// The digits at the end keep strings distinct even when the filler repeats or is
			// empty: id 17 gives "17" and id 20 gives "uuu20".
			ASSERT_EQ(m->AddString(f.name, (variable_bytes(id, 17) + std::to_string(id)).c_str()), B_OK);
			break;
		case B_REF_TYPE: {
			entry_ref ref = model_ref(id);
			ASSERT_EQ(m->AddRef(f.name, &ref), B_OK);
			break;
		}
		// Raw items carry no id digits, so ids that are multiples of 40 become empty items.
		default: {
			std::string raw = variable_bytes(id, 40);
			ASSERT_EQ(m->AddData(f.name, f.type, raw.data(), static_cast<ssize_t>(raw.size()), false), B_OK);
		}
	}
}

// Writes the value that add_item() would give the new id. The caller must also put that id at the
// same index in its model.
void
replace_item(BMessage* m, const ModelField& f, int32 index, int32 id)
{
	switch (f.type) {
		case B_INT32_TYPE:
			ASSERT_EQ(m->ReplaceInt32(f.name, index, id), B_OK);
			break;
		case B_ANY_TYPE:
			ASSERT_EQ(m->ReplaceData(f.name, B_ANY_TYPE, index, &id, sizeof(id)), B_OK);
			break;
		case B_STRING_TYPE:
			ASSERT_EQ(m->ReplaceString(f.name, index, (variable_bytes(id, 17) + std::to_string(id)).c_str()), B_OK);
			break;
		case B_REF_TYPE: {
			entry_ref ref = model_ref(id);
			ASSERT_EQ(m->ReplaceRef(f.name, index, &ref), B_OK);
			break;
		}
		default: {
			std::string raw = variable_bytes(id, 40);
			ASSERT_EQ(m->ReplaceData(f.name, f.type, index, raw.data(), static_cast<ssize_t>(raw.size())), B_OK);
		}
	}
}

void
expect_item(const BMessage& m, const ModelField& f, int32 index, int32 id)
{
	SCOPED_TRACE(std::string(f.name) + "[" + std::to_string(index) + "]");
	switch (f.type) {
		case B_INT32_TYPE: {
			// No id is negative, so -1 cannot be mistaken for a stored value.
			int32 value = -1;
			ASSERT_EQ(m.FindInt32(f.name, index, &value), B_OK);
			EXPECT_EQ(value, id);
			break;
		}
		case B_STRING_TYPE:
			EXPECT_STREQ(m.FindString(f.name, index), (variable_bytes(id, 17) + std::to_string(id)).c_str());
			break;
		case B_REF_TYPE: {
			entry_ref ref;
			ASSERT_EQ(m.FindRef(f.name, index, &ref), B_OK);
			entry_ref want = model_ref(id);
			EXPECT_EQ(ref.directory, want.directory);
			EXPECT_STREQ(ref.name, want.name);
			EXPECT_STREQ(ref.directory_path(), want.directory_path());
			break;
		}
		default: {
			const void* data = nullptr;
			ssize_t size = -1;
			ASSERT_EQ(m.FindData(f.name, f.type, index, &data, &size), B_OK);
			// Two types end up here: B_ANY_TYPE items hold the four bytes of the id in memory
			// order, and raw items hold filler text. The comparison uses sizes, so zero bytes
			// inside an id count.
			std::string want = f.type == B_ANY_TYPE
				? std::string(reinterpret_cast<const char*>(&id), sizeof(id)) : variable_bytes(id, 40);
			EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), want);
		}
	}
}

// The message a program would have built with only the remaining items,
// fields in the order they were first added since they last emptied.
BMessage
rebuilt(const std::vector<ModelField>& fields)
{
	BMessage m(B_REFS_RECEIVED);
	for (const ModelField& f : fields) {
		for (int32 id : f.ids)
			add_item(&m, f, id);
	}
	return m;
}

// Every entry in the list must hold at least one id, since front() and back() are undefined on an
// empty vector and a field without items would not appear in the message. The byte comparison
// comes first; the lookups after it check reading by index, which equal flat bytes alone do not
// prove. With everyItem false only the first and last items are read.
void
expect_matches_model(const BMessage& m, const std::vector<ModelField>& fields, bool everyItem)
{
	BMessage expected = rebuilt(fields);
	ASSERT_EQ(flatten(m), flatten(expected));
	EXPECT_EQ(m.FlattenedSize(), expected.FlattenedSize());
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), static_cast<int32>(fields.size()));
	for (const ModelField& f : fields) {
		type_code type = 0;
		int32 count = 0;
		bool fixed = false;
		ASSERT_EQ(m.GetInfo(f.name, &type, &count, &fixed), B_OK) << f.name;
		EXPECT_EQ(type, f.type);
		EXPECT_EQ(count, static_cast<int32>(f.ids.size()));
		EXPECT_EQ(fixed, f.type == B_INT32_TYPE || f.type == B_ANY_TYPE);
		// Past the last live item there is nothing, dropped prefix or not.
		const void* data;
		ssize_t size;
		EXPECT_EQ(m.FindData(f.name, f.type, count, &data, &size), B_BAD_INDEX) << f.name;
		if (everyItem) {
			for (int32 i = 0; i < count; i++)
				expect_item(m, f, i, f.ids[static_cast<size_t>(i)]);
		} else {
			expect_item(m, f, 0, f.ids.front());
			expect_item(m, f, count - 1, f.ids.back());
		}
	}
}

// Points file descriptor 1 at a file for the duration of the call. The first flush sends text
// already buffered to the old output, and the second must come before the old descriptor is
// restored, or the message's text would end up there instead of in the file.
std::string
printed(const BMessage& m, const std::string& path)
{
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	EXPECT_GE(file, 0);
	dup2(file, STDOUT_FILENO);
	close(file);
	m.PrintToStream();
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	return test::read_file(path);
}

}  // namespace

// Batches are consumed by removing item 0 again and again, and the field
// keeps removed items as a prefix it gives back later. Whatever the prefix,
// the message must behave and flatten exactly like one built from the
// remaining items alone, through adds, replaces (growing and shrinking),
// removals anywhere, copies, assignment and unflattening.
TEST(Message, RemovingFromTheFrontBehavesLikeARebuiltMessage)
{
	test::TempDir dir;
	std::vector<ModelField> fields = {
		{ "refs", B_REF_TYPE, {} },
		{ "n", B_INT32_TYPE, {} },
		{ "s", B_STRING_TYPE, {} },
		{ "box", B_ANY_TYPE, {} },
		// Many empty items: the prefix is mostly item ends, not bytes.
		{ "raw", B_RAW_TYPE, {} },
	};
	std::vector<ModelField> live;  // fields present, in message order
	BMessage m(B_REFS_RECEIVED);
	// A fixed seed gives the same steps on each run, so the step number in a failure trace can be
	// reached again.
	std::mt19937 random(20240601);
	// Ids are never reused, so a stale or swapped item nearly always has a different value from
	// the expected one.
	int32 nextId = 0;
	// Adds to the message and the model together. A field that has emptied and been dropped
	// returns at the end of the live list, matching the place a newly added name takes in the
	// message. The pointer is taken after push_back, because growing the vector may move its
	// elements.
	auto add = [&](size_t which) {
		ModelField* f = nullptr;
		for (ModelField& present : live) {
			if (std::string(present.name) == fields[which].name)
				f = &present;
		}
		if (f == nullptr) {
			live.push_back(fields[which]);
			f = &live.back();
		}
		add_item(&m, *f, nextId);
		f->ids.push_back(nextId++);
	};

	for (int32 i = 0; i < 200; i++) {
		for (size_t which = 0; which < fields.size(); which++)
			add(which);
	}
	ASSERT_NO_FATAL_FAILURE(expect_matches_model(m, live, true));

	for (int32 step = 0; step < 3000; step++) {
		SCOPED_TRACE("step " + std::to_string(step));
		// Out of 100 rolls, 25 add, 50 remove, 15 replace, 4 copy, 3 flatten and 3 print. Removals
		// outnumber adds, so the 1000 starting items shrink by about a quarter of an item per
		// step, to around 250 after 3000 steps.
		uint32 roll = random() % 100;
		// An empty model must go to the add branch whatever the roll, because the branches below
		// take a remainder by live.size() or use live.front().
		if (live.empty() || roll < 25) {
			add(random() % fields.size());
		} else if (roll < 75) {
			// Mostly from the front, the engine's order; sometimes the
			// middle or the back.
			ModelField& f = live[random() % live.size()];
			int32 count = static_cast<int32>(f.ids.size());
			// Rolls 25 to 64 take the front, 65 to 69 a random item and 70 to 74 the last one.
			int32 index = roll < 65 ? 0 : roll < 70 ? static_cast<int32>(random() % count) : count - 1;
			ASSERT_EQ(m.RemoveData(f.name, index), B_OK);
			f.ids.erase(f.ids.begin() + index);
			if (f.ids.empty()) {
				EXPECT_EQ(m.GetInfo(f.name, nullptr), B_NAME_NOT_FOUND);
				// The reference points into the vector, so its distance from data() is its index.
				// After the erase it no longer refers to this field and must not be used.
				live.erase(live.begin() + (&f - live.data()));
			}
		} else if (roll < 90) {
			ModelField& f = live[random() % live.size()];
			int32 index = roll < 84 ? 0 : static_cast<int32>(random() % f.ids.size());
			replace_item(&m, f, index, nextId);
			// The new id takes the old one's place, since a replace keeps the item's index.
			f.ids[static_cast<size_t>(index)] = nextId++;
		} else if (roll < 94) {
			BMessage copy(m);
			// Filled with another code and a clashing "n" item first, so the assignment must
			// discard the old contents rather than merge them.
			BMessage assigned('xxxx');
			assigned.AddInt32("n", -1);
			assigned = m;
			ASSERT_NO_FATAL_FAILURE(expect_matches_model(copy, live, false));
			ASSERT_NO_FATAL_FAILURE(expect_matches_model(assigned, live, false));
			// Changing a copy leaves the original alone.
			copy.RemoveData(live.front().name, 0);
			copy.AddInt32("n", -1);
			assigned.MakeEmpty();
			// Now and then carry on with a copy, which starts without a
			// removed prefix; mostly keep the prefix growing.
			if (random() % 8 == 0) {
				copy = m;
				m = copy;
			}
		} else if (roll < 97) {
			std::vector<char> flat = flatten(m);
			BMessage back;
			ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
			ASSERT_NO_FATAL_FAILURE(expect_matches_model(back, live, false));
		} else {
			// Printing is compared with a rebuilt message too, since removed items must not appear
			// in the text or the counts.
			EXPECT_EQ(printed(m, dir.file("m.txt")), printed(rebuilt(live), dir.file("r.txt")));
		}
		ASSERT_NO_FATAL_FAILURE(expect_matches_model(m, live, step % 50 == 0));
	}

	// Emptying every field from the front leaves a message with no fields.
	for (ModelField& f : live) {
		// The ids are left untouched here, so the loop bound stays at the original count while the
		// message shrinks.
		for (size_t i = 0; i < f.ids.size(); i++)
			ASSERT_EQ(m.RemoveData(f.name, 0), B_OK);
	}
	EXPECT_TRUE(m.IsEmpty());
	// The code in `what` outlives the fields, so the bytes must equal those of a new message with
	// that code.
	EXPECT_EQ(flatten(m), flatten(BMessage(B_REFS_RECEIVED)));
}

// Replaces items with longer, shorter and empty values, then does the same for fixed-size, ref and
// nested fields.
TEST(Message, ReplaceKeepsOtherItemsInPlace)
{
	BMessage m;
	m.AddString("s", "one");
	m.AddString("s", "two");
	m.AddString("s", "three");
	// The middle item grows and then the first shrinks to nothing, so the third item's data has to
	// move both ways and still read "three".
	ASSERT_EQ(m.ReplaceString("s", 1, "a much longer second item"), B_OK);
	ASSERT_EQ(m.ReplaceString("s", 0, ""), B_OK);
	EXPECT_STREQ(m.FindString("s", 0), "");
	EXPECT_STREQ(m.FindString("s", 1), "a much longer second item");
	EXPECT_STREQ(m.FindString("s", 2), "three");

	m.AddPoint("winloc", BPoint(1, 2));
	ASSERT_EQ(m.ReplacePoint("winloc", BPoint(300, 400)), B_OK);
	BPoint p;
	m.FindPoint("winloc", &p);
	EXPECT_EQ(p, BPoint(300, 400));
	// A point is two floats, 8 bytes, so 3 bytes cannot stand in for an item of this fixed-size
	// field.
	EXPECT_EQ(m.ReplaceData("winloc", B_POINT_TYPE, "123", 3), B_MISMATCHED_VALUES);

	entry_ref first = make_ref(1, 1, "first", "/a");
	entry_ref second = make_ref(2, 2, "second", "/b/c");
	m.AddRef("refs", &first);
	ASSERT_EQ(m.ReplaceRef("refs", &second), B_OK);
	entry_ref found;
	ASSERT_EQ(m.FindRef("refs", &found), B_OK);
	EXPECT_STREQ(found.name, "second");
	EXPECT_STREQ(found.directory_path(), "/b/c");

	BMessage inner('abcd');
	m.AddMessage("m", &inner);
	BMessage replacement('wxyz');
	replacement.AddBool("b", true);
	ASSERT_EQ(m.ReplaceMessage("m", &replacement), B_OK);
	BMessage got;
	ASSERT_EQ(m.FindMessage("m", &got), B_OK);
	EXPECT_EQ(got.what, static_cast<uint32>('wxyz'));
	EXPECT_TRUE(got.GetBool("b", false));
}

TEST(Message, GetInfoIteratesFieldsInOrderByType)
{
	BMessage m;
	m.AddInt32("a", 1);
	m.AddString("b", "x");
	m.AddInt32("c", 2);
	m.AddInt32("c", 3);
	std::vector<std::string> names;
	const char* name;
	type_code type;
	int32 count;
	// The index runs over all fields for B_ANY_TYPE, and the first index past them returns an
	// error that ends the loop.
	for (int32 i = 0; m.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++)
		names.push_back(std::string(name) + ":" + std::to_string(count));
	EXPECT_EQ(names, (std::vector<std::string>{ "a:1", "b:1", "c:2" }));
	char* mutableName = nullptr;
	// With a specific type the index counts matching fields only: index 1 is "c", because the
	// string field "b" is skipped.
	ASSERT_EQ(m.GetInfo(B_INT32_TYPE, 1, &mutableName, &type, &count), B_OK);
	EXPECT_STREQ(mutableName, "c");
	EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(m.CountNames(B_STRING_TYPE), 1);
}

// Every proper prefix of a valid message, and the message with extra bytes
// claimed, must fail cleanly; a copy in a buffer of exactly the prefix
// length lets AddressSanitizer catch any read past it.
TEST(Message, TruncatedInputFailsCleanly)
{
	std::vector<char> flat = flatten(every_type());
	for (size_t length = 0; length < flat.size(); length++) {
		std::vector<char> prefix(flat.begin(), flat.begin() + static_cast<ptrdiff_t>(length));
		// Filled beforehand so that a parse that fails halfway can be seen to leave the old code
		// and field in place.
		BMessage m('keep');
		m.AddInt32("old", 1);
		status_t status = m.Unflatten(prefix.data(), prefix.size());
		// Error codes are negative, so anything below B_OK is a failure. The exact code may depend
		// on where the cut falls and is not tested.
		ASSERT_LT(status, B_OK) << "prefix of " << length << " bytes";
		EXPECT_EQ(m.what, static_cast<uint32>('keep'));  // unchanged on failure
		EXPECT_EQ(m.GetInt32("old", 0), 1);

		BMemoryIO stream(static_cast<const void*>(prefix.data()), prefix.size());
		ASSERT_LT(m.Unflatten(&stream), B_OK) << "stream prefix of " << length << " bytes";
	}
}

TEST(Message, GarbageAndHostileHeadersAreRejected)
{
	std::vector<char> valid = flatten(every_type());
	// Takes the bytes by value, so each case starts from the valid message. The offsets used below
	// are 0 for the magic number, 4 for the version, 12 for the total size, 16 for the field count
	// and 20 for the first field; a change to the header layout must be carried over here.
	auto patch32 = [](std::vector<char> bytes, size_t at, uint32 value) {
		memcpy(bytes.data() + at, &value, 4);
		return bytes;
	};
	std::vector<char> fieldCount = patch32(valid, 16, 0x7fffffff);
	std::vector<char> totalTooBig = patch32(valid, 12, 0xffffffff);
	// The header is 20 bytes long, so 19 is the largest total that cannot even cover it.
	std::vector<char> totalTooSmall = patch32(valid, 12, 19);
	std::vector<char> badMagic = patch32(valid, 0, 0x12345678);
	std::vector<char> newerVersion = valid;
	newerVersion[4] = 2;
	// The first field's item count claims billions of items.
	std::vector<char> itemCount = patch32(valid, 20 + 8, 0x7fffffff);
	std::vector<char> trailing = valid;
	trailing.push_back(0);
	// The extra byte is now counted in the header's total, which makes the message invalid. The
	// same byte without this patch lies outside the message and is accepted further down.
	std::vector<char> trailingClaimed = patch32(trailing, 12, static_cast<uint32>(trailing.size()));

	struct Case {
		const char* what;
		const std::vector<char>* bytes;
	} cases[] = {
		{ "huge field count", &fieldCount },
		{ "total larger than input", &totalTooBig },
		{ "total smaller than header", &totalTooSmall },
		{ "bad magic", &badMagic },
		{ "unknown version", &newerVersion },
		{ "huge item count", &itemCount },
		{ "stray byte inside the claimed size", &trailingClaimed },
	};
	for (const Case& c : cases) {
		BMessage m;
		EXPECT_LT(m.Unflatten(c.bytes->data(), c.bytes->size()), B_OK) << c.what;
		BMemoryIO stream(static_cast<const void*>(c.bytes->data()), c.bytes->size());
		EXPECT_LT(m.Unflatten(&stream), B_OK) << c.what;
		EXPECT_TRUE(m.IsEmpty());
	}

	// Bytes after a complete message are simply not part of it.
	BMessage m;
	EXPECT_EQ(m.Unflatten(trailing.data(), trailing.size()), B_OK);

	// A stream whose header claims 4 GiB but ends early fails without
	// allocating what it claims (ASan would report an allocation that big).
	std::vector<char> header(valid.begin(), valid.begin() + 20);
	// 0xfffffff0 is 16 bytes short of 4 GiB, while the stream holds only the 20 header bytes.
	header = patch32(header, 12, 0xfffffff0);
	BMemoryIO shortStream(static_cast<const void*>(header.data()), header.size());
	EXPECT_LT(m.Unflatten(&shortStream), B_OK);

	BMessage none;
	// The casts pick the overload, since a bare null would not say which one is meant. A null
	// buffer of size 0 counts as bad data, a null stream as a bad argument.
	EXPECT_EQ(none.Unflatten(static_cast<const char*>(nullptr), 0), B_BAD_DATA);
	EXPECT_EQ(none.Unflatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}

// Damaged input may be accepted or refused, but what is accepted has to survive printing, lookups
// and flattening.
TEST(Message, RandomBitFlipsNeverBreakTheParser)
{
	test::Watchdog watchdog(120);
	std::vector<char> valid = flatten(every_type());
	std::mt19937 random(20240601);
	int accepted = 0;
	for (int round = 0; round < 20000; round++) {
		std::vector<char> bytes = valid;
		// One to four flips. Two may hit the same bit and cancel out, which gives the valid
		// message again and does no harm to the test.
		int flips = 1 + static_cast<int>(random() % 4);
		for (int i = 0; i < flips; i++)
			bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8));
		BMessage m;
		if (m.Unflatten(bytes.data(), bytes.size()) != B_OK)
			continue;
		accepted++;
		// Whatever parses must be usable: print it, find in it, and flatten it
		// back to the same bytes.
		FILE* sink = fopen("/dev/null", "w");
		ASSERT_NE(sink, nullptr);
		// Swaps the stdio pointer rather than the descriptor, so this works only while
		// PrintToStream writes through stdout and the C library lets stdout be assigned, as glibc
		// does.
		FILE* saved = stdout;
		stdout = sink;
		m.PrintToStream();
		stdout = saved;
		fclose(sink);
		entry_ref ref;
		// The results are ignored because a flip may have changed the field's name or type. The
		// calls are here to run the lookup code on odd but accepted data.
		m.FindRef("refs", &ref);
		BMessage inner;
		m.FindMessage("message", &inner);
		std::vector<char> again = flatten(m);
		uint32 total;
		// Reads the message's own total from the header. Only that many bytes belong to the
		// message, so only they are compared.
		memcpy(&total, bytes.data() + 12, 4);
		ASSERT_EQ(again, std::vector<char>(bytes.begin(), bytes.begin() + total)) << "round " << round;
	}
	// Flips inside values (not sizes) keep the message valid; if none was
	// accepted the parser is rejecting good input.
	EXPECT_GT(accepted, 100);
}

// Wraps a message in another until AddMessage refuses. The limit itself is left open between 16
// and 99 levels, so it can be changed in that range without touching the test.
TEST(Message, NestingIsBoundedInDepth)
{
	BMessage message('leaf');
	int depth = 0;
	status_t status = B_OK;
	for (; depth < 100; depth++) {
		BMessage outer('node');
		status = outer.AddMessage("child", &message);
		if (status != B_OK)
			break;
		// Runs only after a successful add, so when the loop breaks `message` still holds the
		// deepest nesting that was accepted.
		message = outer;
	}
	EXPECT_EQ(status, B_BAD_VALUE);
	EXPECT_GE(depth, 16);
	EXPECT_LT(depth, 100);

	// The deepest message that could be built reads back.
	std::vector<char> flat = flatten(message);
	BMessage back;
	ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
	BMessage child;
	ASSERT_EQ(back.FindMessage("child", &child), B_OK);
	// At least 16 wraps succeeded, so the child of the outermost message is itself a wrapper and
	// not the leaf.
	EXPECT_EQ(child.what, static_cast<uint32>('node'));
}

TEST(Message, PrintToStreamShowsWhatFieldsAndValues)
{
	test::TempDir dir;
	std::string path = dir.file("out.txt");
	// A code of zero has no printable characters, so it must be shown as a hex number, unlike
	// 'volu' below.
	BMessage inner(0);
	inner.AddInt32("device", 3);
	BMessage m('volu');
	m.AddString("label1", "Hot \"one\"");
	m.AddBool("DoTint", true);
	m.AddPoint("winloc", BPoint(200, 100));
	entry_ref ref = make_ref(2, 77, "f.txt", "/home/u");
	m.AddRef("refs", &ref);
	// The same ref twice gives a field with two items, which is printed as a numbered list; the
	// expected text looks for entry [1].
	m.AddRef("refs", &ref);
	const unsigned char colour[4] = { 255, 0, 0, 255 };
	m.AddData("box2", B_ANY_TYPE, colour, 4, true);
	m.AddMessage("nested", &inner);

	// Flushed before the switch so that earlier test output does not land in the file.
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(file, 0);
	dup2(file, STDOUT_FILENO);
	close(file);
	m.PrintToStream();
	BMessage(0x01020304).PrintToStream();
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);

	std::string out = test::read_file(path);
	// Each string is searched for anywhere in the output, so neither the order of the fields nor
	// the indentation is tested.
	const char* expected[] = {
		"BMessage(what 'volu') {",
		"\"label1\": type 'CSTR', 1 item of variable size = \"Hot \\\"one\\\"\"",
		"\"DoTint\": type 'BOOL', 1 item = true",
		"\"winloc\": type 'BPNT', 1 item = BPoint(x 200, y 100)",
		"\"refs\": type 'RREF', 2 items of variable size",
		"[1] entry_ref(device 2, directory 77, name \"f.txt\", path \"/home/u\")",
		"\"box2\": type 'ANYT', 1 item = 4 bytes: ff 00 00 ff",
		"\"nested\": type 'MSGG', 1 item of variable size = BMessage(what 0x00000000) {",
		"\"device\": type 'LONG', 1 item = 3 (0x00000003)",
		"BMessage(what 0x01020304) {\n}",
	};
	for (const char* line : expected)
		EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << out;
}

// The fuzzer's seeds are real flattened messages; if the format changes
// without them being regenerated (fuzz/MakeMessageSeeds.cpp), this fails.
TEST(Message, FuzzSeedsAreValidMessages)
{
	const char* seeds[] = { "empty", "settings", "refs", "nested" };
	for (const char* seed : seeds) {
		std::string bytes = test::read_file(test::source_path(std::string("fuzz/corpus/message/") + seed));
		ASSERT_FALSE(bytes.empty()) << seed;
		BMessage m;
		ASSERT_EQ(m.Unflatten(bytes.data(), bytes.size()), B_OK) << seed;
		// A seed must also flatten back to exactly its own bytes, so one that still parses but is
		// laid out differently fails here.
		EXPECT_EQ(flatten(m), std::vector<char>(bytes.begin(), bytes.end())) << seed;
	}
	BMessage settings;
	std::string bytes = test::read_file(test::source_path("fuzz/corpus/message/settings"));
	ASSERT_EQ(settings.Unflatten(bytes.data(), bytes.size()), B_OK);
	// The settings message of the round-trip test above has the same number of names: 3 single
	// fields plus 7 boxes and 7 labels make 17.
	EXPECT_EQ(settings.CountNames(B_ANY_TYPE), 17);
}
