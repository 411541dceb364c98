// libFuzzer target for flattened messages: any input must either be refused
// with an error status or give a message that can be used and that
// flattens back to exactly the bytes it came from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <DataIO.h>
#include <EntryRef.h>
#include <Message.h>

#include "MessagePrinter.h"

static void
use(const BMessage& message, FILE* sink)
{
	platform::MessagePrinter::Print(message, sink, 0);
	const char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, j, &data, &size) != B_OK)
				abort();
			entry_ref ref;
			BMessage nested;
			const char* text;
			if (type == B_REF_TYPE && message.FindRef(name, j, &ref) != B_OK)
				abort();
			if (type == B_MESSAGE_TYPE && message.FindMessage(name, j, &nested) != B_OK)
				abort();
			if (type == B_STRING_TYPE && message.FindString(name, j, &text) != B_OK)
				abort();
		}
	}
}


extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static FILE* sink = fopen("/dev/null", "w");
	const char* bytes = reinterpret_cast<const char*>(data);

	BMessage message;
	status_t status = message.Unflatten(bytes, size);

	// The stream form must agree with the buffer form.
	BMemoryIO stream(static_cast<const void*>(data), size);
	BMessage fromStream;
	status_t streamStatus = fromStream.Unflatten(&stream);
	if ((status == B_OK) != (streamStatus == B_OK))
		abort();
	if (status != B_OK)
		return 0;

	use(message, sink);

	uint32 total;
	memcpy(&total, bytes + 12, 4);
	ssize_t flatSize = message.FlattenedSize();
	if (flatSize != static_cast<ssize_t>(total))
		abort();
	std::vector<char> again(static_cast<size_t>(flatSize));
	if (message.Flatten(again.data(), flatSize) != B_OK || memcmp(again.data(), bytes, total) != 0)
		abort();
	std::vector<char> fromStreamAgain(static_cast<size_t>(flatSize));
	if (fromStream.Flatten(fromStreamAgain.data(), flatSize) != B_OK || fromStreamAgain != again)
		abort();
	return 0;
}
