// Test helper: `indexer_label_helper <file> <label>` writes the label into
// the file's META:label as a string; `indexer_label_helper <file> -`
// removes it. Exits 0 on success, 1 otherwise.
#include <stdio.h>
#include <string.h>

#include <Node.h>
#include <TypeConstants.h>

int main(int argc, char** argv)
{
	if (argc != 3)
		return 2;
	BNode node(argv[1]);
	if (node.InitCheck() != B_OK)
		return 1;
	if (strcmp(argv[2], "-") == 0)
		return node.RemoveAttr("META:label") == B_OK ? 0 : 1;
	size_t length = strlen(argv[2]) + 1;
	return node.WriteAttr("META:label", B_STRING_TYPE, 0, argv[2], length)
			== static_cast<ssize_t>(length)
		? 0
		: 1;
}
