// Printing messages. Values are shown by type where the layout is known and
// as hex bytes otherwise; long raw items are cut off so a dump of an icon
// stays readable.
#include "MessagePrinter.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

#include <EntryRef.h>
#include <TypeConstants.h>

#include "Message.h"
#include "MessageFormat.h"

namespace platform {

namespace {

// Applies to each raw item: one of 40 bytes prints its size, 32 bytes and then "...".
constexpr uint32 kMaxHexBytes = 32;

// Four characters in quotes when every byte is printable, else hex.
void
print_code(FILE* out, uint32 code)
{
	// Highest byte first, so 0x41424344 reads 'ABCD' whatever the byte order in memory.
	char text[4] = { static_cast<char>(code >> 24), static_cast<char>(code >> 16),
		static_cast<char>(code >> 8), static_cast<char>(code) };
	bool printable = true;
	// The cast matters: isprint is undefined for negative values, which a plain char can hold.
	for (char c : text)
		printable = printable && isprint(static_cast<unsigned char>(c));
	// `text` has no terminator; the precision in the format keeps the read to four bytes.
	if (printable)
		fprintf(out, "'%.4s'", text);
	else
		fprintf(out, "0x%08" PRIx32, code);
}


// Control bytes come out as escapes, a newline as \x0a, so a value cannot break up the lines of
// the dump. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
void
print_quoted(FILE* out, const char* text, size_t length)
{
	fputc('"', out);
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == '"' || c == '\\')
			fprintf(out, "\\%c", c);
		else if (isprint(c) || c >= 0x80)
			fputc(c, out);
		else
			fprintf(out, "\\x%02x", c);
	}
	fputc('"', out);
}


// Goes through memcpy because an item may start at any address. The caller must have checked that
// the item holds at least sizeof(T) bytes.
template <typename T>
T
item_as(const char* item)
{
	T value;
	memcpy(&value, item, sizeof(T));
	return value;
}


void
print_hex(FILE* out, const char* item, uint32 size)
{
	fprintf(out, "%" PRIu32 " bytes:", size);
	for (uint32 i = 0; i < size && i < kMaxHexBytes; i++)
		fprintf(out, " %02x", static_cast<unsigned char>(item[i]));
	if (size > kMaxHexBytes)
		fprintf(out, " ...");
}


// A case returns once it has printed its value. If the size or content does not fit the type, it
// breaks out to the hex dump at the end, so an odd item is still shown and never read beyond its
// size.
void
print_item(FILE* out, uint32 type, const char* item, uint32 size, int indent)
{
	switch (type) {
		case B_BOOL_TYPE:
			if (size == 1) {
				fprintf(out, "%s", item[0] != 0 ? "true" : "false");
				return;
			}
			break;
		case B_INT8_TYPE:
			if (size == 1) { fprintf(out, "%d", item_as<int8>(item)); return; }
			break;
		case B_INT16_TYPE:
			if (size == 2) { fprintf(out, "%d", item_as<int16>(item)); return; }
			break;
		case B_INT32_TYPE:
			if (size == 4) {
				int32 value = item_as<int32>(item);
				fprintf(out, "%" PRId32 " (0x%08" PRIx32 ")", value, static_cast<uint32>(value));
				return;
			}
			break;
		case B_INT64_TYPE:
			if (size == 8) { fprintf(out, "%" PRId64, item_as<int64>(item)); return; }
			break;
		case B_FLOAT_TYPE:
			if (size == 4) { fprintf(out, "%g", static_cast<double>(item_as<float>(item))); return; }
			break;
		case B_DOUBLE_TYPE:
			if (size == 8) { fprintf(out, "%g", item_as<double>(item)); return; }
			break;
		case B_POINT_TYPE:
			if (size == 8) {
				// The coordinates are taken as packed floats at offsets 0 and 4; the rect below
				// goes on to 8 and 12.
				fprintf(out, "BPoint(x %g, y %g)", static_cast<double>(item_as<float>(item)),
					static_cast<double>(item_as<float>(item + 4)));
				return;
			}
			break;
		case B_RECT_TYPE:
			if (size == 16) {
				fprintf(out, "BRect(left %g, top %g, right %g, bottom %g)",
					static_cast<double>(item_as<float>(item)), static_cast<double>(item_as<float>(item + 4)),
					static_cast<double>(item_as<float>(item + 8)), static_cast<double>(item_as<float>(item + 12)));
				return;
			}
			break;
		case B_POINTER_TYPE:
			if (size == sizeof(void*)) { fprintf(out, "%p", item_as<void*>(item)); return; }
			break;
		case B_STRING_TYPE:
			// The terminator is checked and then left out of the quoted text.
			if (size > 0 && item[size - 1] == '\0') {
				print_quoted(out, item, size - 1);
				return;
			}
			break;
		case B_REF_TYPE: {
			entry_ref ref;
			if (MessageFormat::DecodeRef(item, size, &ref) == B_OK) {
				fprintf(out, "entry_ref(device %" PRId32 ", directory %" PRId64 ", name ", ref.device,
					ref.directory);
				if (ref.name != nullptr)
					print_quoted(out, ref.name, strlen(ref.name));
				else
					fprintf(out, "none");
				fprintf(out, ", path ");
				if (ref.directory_path() != nullptr)
					print_quoted(out, ref.directory_path(), strlen(ref.directory_path()));
				else
					fprintf(out, "none");
				fprintf(out, ")");
				return;
			}
			break;
		}
		case B_MESSAGE_TYPE: {
			// Print and print_item call each other here, one round per nesting level. Parsing
			// validates the whole nested message before any of it is printed.
			BMessage nested;
			if (MessageFormat::Parse(item, size, 0, &nested) == B_OK) {
				MessagePrinter::Print(nested, out, indent);
				return;
			}
			break;
		}
		default:
			break;
	}
	print_hex(out, item, size);
}

}  // namespace


// `indent` counts levels of four spaces. The opening line is not indented, because a nested
// message continues the line its field began.
void
MessagePrinter::Print(const BMessage& message, FILE* out, int indent)
{
	fprintf(out, "BMessage(what ");
	print_code(out, message.what);
	fprintf(out, ") {\n");
	for (const BMessage::Field& field : message.fFields) {
		int32 count = field.Count();
		// Padding an empty string to a width yields the spaces: 4 for fields of the outermost
		// message, 8 for its numbered items.
		fprintf(out, "%*s", (indent + 1) * 4, "");
		print_quoted(out, field.name.data(), field.name.size());
		fprintf(out, ": type ");
		print_code(out, field.type);
		fprintf(out, ", %" PRId32 " %s%s", count, count == 1 ? "item" : "items",
			field.fixedSize ? "" : " of variable size");
		for (int32 i = 0; i < count; i++) {
			const char* item;
			uint32 size;
			field.Item(i, &item, &size);
			if (count == 1)
				fprintf(out, " = ");
			else
				fprintf(out, "\n%*s[%" PRId32 "] ", (indent + 2) * 4, "", i);
			// The level passed on matches the start of the current line, so a nested message's
			// closing brace lines up with its field name or its [index].
			print_item(out, field.type, item, size, count == 1 ? indent + 1 : indent + 2);
		}
		fprintf(out, "\n");
	}
	fprintf(out, "%*s}", indent * 4, "");
	// A nested message leaves the line open, as the field loop of the enclosing one ends it.
	if (indent == 0)
		fprintf(out, "\n");
}

}  // namespace platform
