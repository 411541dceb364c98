// Build tool: writes the emblems of every label slot, drawn from the
// palette, as a hicolor icon theme folder. Usage: make_emblems THEME_DIR
#include <EmblemArt.h>

#include <Errors.h>

#include <cstdio>

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s THEME_DIR\n", argv[0]);
		return 2;
	}
	status_t status = write_emblem_theme(argv[1]);
	if (status != B_OK) {
		fprintf(stderr, "%s: cannot write the emblems into %s: %s\n", argv[0], argv[1],
			status_text(status));
		return 1;
	}
	return 0;
}
