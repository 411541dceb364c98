// ref_may_have_attribute: one attribute-size request on the ref's path.
#include "AttrProbe.h"

#include <string>

#include <EntryRef.h>
#include <Errors.h>

#include "AttributeEncoding.h"
#include "Xattr.h"

bool ref_may_have_attribute(const entry_ref* ref, const char* name)
{
	if (ref == nullptr || ref->name == nullptr || name == nullptr
		|| ref->directory_path() == nullptr)
		return true;
	std::string path = ref->directory_path();
	if (path.empty() || path.back() != '/')
		path += '/';
	path += ref->name;
	std::string full = std::string(platform::AttributeEncoding::kUserPrefix) + name;
	return platform::Xattr::ExistsThroughLinks(path.c_str(), full.c_str()) != B_ENTRY_NOT_FOUND;
}
