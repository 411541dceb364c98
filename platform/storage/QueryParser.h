// Internal: the parser of the query language.
//
//   predicate  := or
//   or         := and ( "||" and )*
//   and        := unary ( "&&" unary )*
//   unary      := "!" unary | "(" or ")" | comparison
//   comparison := attribute op value
//   op         := "=" | "==" | "!=" | "<" | ">" | "<=" | ">="
//
// An attribute is quoted ('META:label', "META:label") or bare (META:label,
// name); a value is quoted or bare, and a bare value that reads as a number
// is a number. Inside quotes a backslash takes the next byte as it is.
// Anything else, an unbalanced parenthesis or trailing text, is malformed.
#pragma once

#include <memory>
#include <string>

#include <SupportDefs.h>

#include "QueryExpr.h"

namespace platform {

class QueryParser {
public:
	// B_OK with the tree, or B_BAD_VALUE when the predicate is malformed
	// (`error`, when given, says where and why).
	static status_t Parse(const char* predicate, std::unique_ptr<QueryExpr>* tree,
		std::string* error = nullptr);
};

}  // namespace platform
