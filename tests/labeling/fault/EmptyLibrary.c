/* A shared library with none of the calls the engine loads on first use:
 * copied under libgio's or libpng's name into a folder on LD_LIBRARY_PATH,
 * it stands for a broken or foreign library of that name. */
int huemark_empty_library;
