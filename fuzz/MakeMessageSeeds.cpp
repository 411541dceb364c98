// Writes the seed corpus of the message fuzzer: a few small, valid
// flattened messages of the kinds the programs exchange and store.
#include <cstdio>
#include <string>
#include <vector>

#include <EntryRef.h>
#include <Message.h>
#include <Point.h>
#include <Rect.h>

static bool
write_seed(const std::string& directory, const char* name, const BMessage& message)
{
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	if (message.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size())) != B_OK)
		return false;
	std::string path = directory + "/" + name;
	FILE* file = fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	bool ok = fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
	return fclose(file) == 0 && ok;
}


int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
		return 2;
	}
	std::string directory = argv[1];

	BMessage empty;

	BMessage settings;
	settings.AddPoint("winloc", BPoint(200, 100));
	settings.AddBool("DoTint", true);
	settings.AddBool("DoModify", true);
	const unsigned char colours[7][4] = { { 255, 163, 0, 255 }, { 255, 0, 0, 255 },
		{ 193, 122, 255, 255 }, { 64, 162, 255, 255 }, { 49, 61, 225, 255 }, { 0, 167, 0, 255 },
		{ 0, 0, 0, 255 } };
	for (int i = 0; i < 7; i++)
		settings.AddData(("box" + std::to_string(i + 1)).c_str(), B_ANY_TYPE, colours[i], 4, true);
	for (int i = 0; i < 7; i++)
		settings.AddString(("label" + std::to_string(i + 1)).c_str(), ("Label " + std::to_string(i + 1)).c_str());

	BMessage refs('RRCV');
	entry_ref first(3, 1234, "report.txt");
	first.set_directory_path("/home/user/Documents");
	entry_ref second(3, 99, "no directory path");
	refs.AddRef("refs", &first);
	refs.AddRef("refs", &second);

	BMessage nested('ridx');
	BMessage inner('fnsh');
	inner.AddInt32("device", 7);
	inner.AddInt64("count", 123456789);
	inner.AddRect("frame", BRect(0, 0, 299, 24));
	nested.AddMessage("row", &inner);
	nested.AddMessage("row", &inner);
	nested.AddInt8("i8", -1);
	nested.AddInt16("i16", 300);
	nested.AddFloat("f", 0.5f);
	nested.AddDouble("d", 1e-9);
	nested.AddData("raw", B_RAW_TYPE, "variable", 8, false);
	nested.AddData("raw", B_RAW_TYPE, "", 0, false);

	bool ok = write_seed(directory, "empty", empty) && write_seed(directory, "settings", settings)
		&& write_seed(directory, "refs", refs) && write_seed(directory, "nested", nested);
	if (!ok) {
		perror("writing seeds");
		return 1;
	}
	return 0;
}
