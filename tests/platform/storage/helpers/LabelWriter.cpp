// Child program for the query tests: writes or removes an attribute through
// BNode, as another labelling process would.
//   storage_label_writer write PATH NAME VALUE
//   storage_label_writer remove PATH NAME
//   storage_label_writer delete PATH (removes the entry through BEntry)
//   storage_label_writer burst PATH... (writes META:label "Hot" on each, then exits)
#include <cstdio>
#include <cstring>

#include <Entry.h>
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
	fprintf(stderr, "usage: storage_label_writer write|remove|delete|burst ...\n");
	return 2;
}
