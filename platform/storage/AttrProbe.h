// A check made before a node is opened: whether the file a ref leads to can
// carry an attribute, in one system call, for passes over many entries of
// which few carry it (the reindex of a volume).
#pragma once

#include <SupportDefs.h>

struct entry_ref;

// False only when the file system says the node `ref` leads to (links
// followed, as BNode(ref) opens it) has no attribute `name`, or that there
// is no such file: opening the node and asking would then fail too. True
// in every other case, the ref's folder being unknown included, and the
// caller opens the node and asks as before.
bool ref_may_have_attribute(const entry_ref* ref, const char* name);
