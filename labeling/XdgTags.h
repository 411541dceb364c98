// The tag list in the extended attribute "user.xdg.tags" (the storage kit's
// attribute "xdg.tags"), which Dolphin and Baloo read: tags separated by
// commas. The reader splits at every comma and drops empty parts; there is
// no escape, so a comma can never be part of a tag.
//
// Edits keep the user's part of the list byte for byte: a tag is appended
// after the others, and taking one out removes that element and one comma.
#pragma once

#include <string>
#include <vector>

// The attribute names: the list, and the record of the one tag labelling
// put there (absent when it added none), so that only that tag is ever
// taken out again.
#define XDG_TAGS_ATTR "xdg.tags"
#define XDG_TAG_OWNED_ATTR "HUEMARK:XDG_TAG"

// The tag that stands for a label name: the name itself, with each comma
// (which no reader could keep inside a tag) written as U+201A, the low
// single quotation mark that looks like one. Empty for an empty name.
std::string xdg_tag_for_label(const std::string& name);

// The tags of a list value as its readers see them.
std::vector<std::string> xdg_tags_split(const std::string& value);

// Whether `tag` is one of the list's tags.
bool xdg_tags_contain(const std::string& value, const std::string& tag);

// The list with `tag` appended; the value unchanged when it is already there.
std::string xdg_tags_with(const std::string& value, const std::string& tag);

// The list without the first element equal to `tag` (and one comma beside
// it); the value unchanged when it has no such element.
std::string xdg_tags_without(const std::string& value, const std::string& tag);
