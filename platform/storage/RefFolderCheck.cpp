// Remembering the one folder a run of refs last checked.
#include "RefFolderCheck.h"

#include <cstring>

bool
BRefFolderCheck::Covers(const entry_ref* ref) const
{
	const char* directory = ref->directory_path();
	return fValid && directory != nullptr && ref->device == fDevice
		&& ref->directory == fDirectory && fRefPath == directory;
}

void
BRefFolderCheck::Remember(const entry_ref* ref, const std::string& canonical)
{
	fValid = true;
	fDevice = ref->device;
	fDirectory = ref->directory;
	fRefPath = ref->directory_path();
	fCanonical = canonical;
}
