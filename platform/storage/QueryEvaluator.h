// Internal: deciding whether an entry matches a parsed predicate, given a
// way to read its attributes.
#pragma once

#include <functional>
#include <string>

#include <SupportDefs.h>

#include "QueryParser.h"

namespace platform {

class QueryEvaluator {
public:
	// Gives an attribute's type and value bytes; false when absent.
	using Source = std::function<bool(const std::string& attribute, uint32* type,
		std::string* bytes)>;

	static bool Matches(const QueryNode& tree, const Source& source);
	// One comparison against a present value.
	static bool Compare(const QueryNode& comparison, uint32 type, const std::string& bytes);
	// An attribute of the file at `path` as the platform stores it, its
	// header removed; a value without one gets `plainType`. False when the
	// file or the attribute is absent.
	static bool ReadAttribute(const std::string& path, const std::string& attribute,
		uint32 plainType, uint32* type, std::string* bytes);
};

}  // namespace platform
