// Child program for the query tests: writes or removes an attribute through
// BNode, as another labelling process would.
//   storage_label_writer write PATH NAME VALUE
//   storage_label_writer remove PATH NAME
//   storage_label_writer delete PATH (removes the entry through BEntry)
//   storage_label_writer burst PATH... (writes META:label "Hot" on each, then exits)
//   storage_label_writer churn SEED COUNT FD PATH... (waits for end of file on
//     descriptor FD, so that all writers start together, then makes COUNT
//     changes to META:label, sweeping over the files in order as labelling
//     runs do, each a random choice of a string label, a value of another
//     type, or no label)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <unistd.h>

#include <Entry.h>
#include <Errors.h>
#include <Node.h>
#include <TypeConstants.h>

int main(int argc, char** argv)
{
	if (argc >= 5 && strcmp(argv[1], "write") == 0) {
		BNode node(argv[2]);
		ssize_t written = node.WriteAttr(argv[3], B_STRING_TYPE, 0, argv[4], strlen(argv[4]) + 1);
		return written == static_cast<ssize_t>(strlen(argv[4]) + 1) ? 0 : 1;
	}
	if (argc >= 4 && strcmp(argv[1], "remove") == 0) {
		BNode node(argv[2]);
		return node.RemoveAttr(argv[3]) == B_OK ? 0 : 1;
	}
	if (argc >= 3 && strcmp(argv[1], "delete") == 0) {
		BEntry entry(argv[2]);
		return entry.Remove() == B_OK ? 0 : 1;
	}
	if (argc >= 3 && strcmp(argv[1], "burst") == 0) {
		int failures = 0;
		for (int i = 2; i < argc; i++) {
			BNode node(argv[i]);
			if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
				failures++;
		}
		return failures == 0 ? 0 : 1;
	}
	if (argc >= 6 && strcmp(argv[1], "churn") == 0) {
		std::mt19937 random(static_cast<unsigned>(strtoul(argv[2], nullptr, 10)));
		long count = strtol(argv[3], nullptr, 10);
		int start = static_cast<int>(strtol(argv[4], nullptr, 10));
		char byte;
		while (read(start, &byte, 1) > 0) {
		}
		static const char* const kLabels[] = {"Hot", "Cold", "Waiting", "Done and dusted"};
		int files = argc - 5;
		int failures = 0;
		for (long i = 0; i < count; i++) {
			BNode node(argv[5 + i % files]);
			unsigned action = random() % 8;
			if (action < 2) {
				status_t status = node.RemoveAttr("META:label");
				failures += status != B_OK && status != B_ENTRY_NOT_FOUND;
			} else if (action == 2) {
				int32 number = static_cast<int32>(i);
				failures += node.WriteAttr("META:label", B_INT32_TYPE, 0, &number,
					sizeof(number)) != sizeof(number);
			} else {
				const char* label = kLabels[random() % 4];
				ssize_t size = static_cast<ssize_t>(strlen(label) + 1);
				failures += node.WriteAttr("META:label", B_STRING_TYPE, 0, label,
					static_cast<size_t>(size)) != size;
			}
		}
		return failures == 0 ? 0 : 1;
	}
	fprintf(stderr, "usage: storage_label_writer write|remove|delete|burst|churn ...\n");
	return 2;
}
