#include "EntryRef.h"

#include <cstdlib>
#include <cstring>

#include <sys/sysmacros.h>

namespace {

char* copy_string(const char* text)
{
	return text != nullptr ? strdup(text) : nullptr;
}

bool same_string(const char* a, const char* b)
{
	if (a == nullptr || b == nullptr)
		return a == b;
	return strcmp(a, b) == 0;
}

}  // namespace

entry_ref::entry_ref()
	: device(-1), directory(-1), name(nullptr), dir_path(nullptr), hinted_node(0)
{
}

entry_ref::entry_ref(int32 device, int64 directory, const char* name)
	: device(device), directory(directory), name(copy_string(name)), dir_path(nullptr),
	  hinted_node(0)
{
}

entry_ref::entry_ref(const entry_ref& other)
	: device(other.device), directory(other.directory), name(copy_string(other.name)),
	  dir_path(copy_string(other.dir_path)), hinted_node(other.hinted_node)
{
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this == &other)
		return *this;
	char* newName = copy_string(other.name);
	char* newPath = copy_string(other.dir_path);
	free(name);
	free(dir_path);
	device = other.device;
	directory = other.directory;
	name = newName;
	dir_path = newPath;
	hinted_node = other.hinted_node;
	return *this;
}

entry_ref::~entry_ref()
{
	free(name);
	free(dir_path);
}

status_t entry_ref::set_name(const char* newName)
{
	char* copy = copy_string(newName);
	if (newName != nullptr && copy == nullptr)
		return B_NO_MEMORY;
	free(name);
	name = copy;
	hinted_node = 0;
	return B_OK;
}

status_t entry_ref::set_directory_path(const char* path)
{
	if (path != nullptr && path[0] != '/')
		return B_BAD_VALUE;
	char* copy = copy_string(path);
	if (path != nullptr && copy == nullptr)
		return B_NO_MEMORY;
	free(dir_path);
	dir_path = copy;
	hinted_node = 0;
	return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	return device == other.device && directory == other.directory && same_string(name, other.name);
}

int32 device_id_from_linux(unsigned long long linuxDevice)
{
	unsigned int majorNumber = major(linuxDevice) & 0x7ff;
	unsigned int minorNumber = minor(linuxDevice) & 0xfffff;
	return static_cast<int32>((majorNumber << 20) | minorNumber);
}
