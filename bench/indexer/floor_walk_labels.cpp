// Floor of a reindex pass: walk a tree with plain system calls and read
// each entry's label attribute, nothing else. `floor_walk_labels <dir>`
// prints the entries visited, the labels found and the time per entry.
#include <stdio.h>
#include <time.h>

#include "FloorWalk.h"

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	timespec start, end;
	long entries = 0, labelled = 0;
	clock_gettime(CLOCK_MONOTONIC, &start);
	walk_labels(argv[1], &entries, &labelled);
	clock_gettime(CLOCK_MONOTONIC, &end);
	double us = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
	printf("%ld entries, %ld labelled, %.0f us, %.3f us/entry\n", entries, labelled, us,
		entries ? us / entries : 0.0);
	return 0;
}
