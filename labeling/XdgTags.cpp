// Reading and editing the comma-separated tag list.
#include "XdgTags.h"

namespace {

// Elements as stored, empty ones included, with where each begins.
struct Element {
	size_t begin;
	size_t length;
};

std::vector<Element>
elements(const std::string& value)
{
	std::vector<Element> result;
	size_t begin = 0;
	for (size_t at = 0; at <= value.size(); at++) {
		if (at == value.size() || value[at] == ',') {
			result.push_back({begin, at - begin});
			begin = at + 1;
		}
	}
	return result;
}

// Readers that joined with ", " left blanks around tags; a tag is the same
// tag with them.
bool
same_tag(const std::string& value, const Element& e, const std::string& tag)
{
	size_t begin = e.begin, end = e.begin + e.length;
	while (begin < end && value[begin] == ' ')
		begin++;
	while (end > begin && value[end - 1] == ' ')
		end--;
	return value.compare(begin, end - begin, tag) == 0;
}

}  // namespace

std::string
xdg_tag_for_label(const std::string& name)
{
	std::string tag;
	for (char c : name) {
		if (c == ',')
			tag += "\xE2\x80\x9A";
		else
			tag += c;
	}
	return tag;
}

std::vector<std::string>
xdg_tags_split(const std::string& value)
{
	std::vector<std::string> tags;
	for (const Element& e : elements(value)) {
		if (e.length > 0)
			tags.push_back(value.substr(e.begin, e.length));
	}
	return tags;
}

bool
xdg_tags_contain(const std::string& value, const std::string& tag)
{
	if (tag.empty())
		return false;
	for (const Element& e : elements(value)) {
		if (same_tag(value, e, tag))
			return true;
	}
	return false;
}

std::string
xdg_tags_with(const std::string& value, const std::string& tag)
{
	if (tag.empty() || xdg_tags_contain(value, tag))
		return value;
	if (value.empty() || value.back() == ',')
		return value + tag;
	return value + "," + tag;
}

std::string
xdg_tags_without(const std::string& value, const std::string& tag)
{
	if (tag.empty())
		return value;
	std::vector<Element> list = elements(value);
	for (size_t i = 0; i < list.size(); i++) {
		if (!same_tag(value, list[i], tag))
			continue;
		if (list.size() == 1)
			return std::string();
		// The comma after the element, or before it for the last one.
		size_t begin = list[i].begin, end = list[i].begin + list[i].length;
		if (i + 1 < list.size())
			end++;
		else
			begin--;
		return value.substr(0, begin) + value.substr(end);
	}
	return value;
}
