// Readable dumps of messages for PrintToStream: `what`, then each field with
// its name, type code, item count and values, nested messages indented.
#pragma once

#include <cstdio>

class BMessage;

namespace platform {

class MessagePrinter {
public:
	static void Print(const BMessage& message, FILE* out, int indent);
};

}  // namespace platform
