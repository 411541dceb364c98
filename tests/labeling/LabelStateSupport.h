// The five attributes the labelling engine reads and writes, as one state
// of a file: set up before a run and compared byte for byte (and by type)
// after it. Shared by the AddLabel and RemoveLabel tests.
#pragma once

#include "AddLabel.h"
#include "EngineTestSupport.h"

#include <optional>
#include <string>

namespace enginetest {

typedef std::optional<Bytes> Attr;

struct FileState {
	Attr label, large, mini, backupLarge, backupMini;
};

inline void
apply_state(const std::string& path, const FileState& s)
{
	if (s.label)
		write_attr(path, LABEL_ATTR, B_STRING_TYPE, *s.label);
	if (s.large)
		write_attr(path, LARGE_ICON_ATTR, B_LARGE_ICON_TYPE, *s.large);
	if (s.mini)
		write_attr(path, MINI_ICON_ATTR, B_MINI_ICON_TYPE, *s.mini);
	if (s.backupLarge)
		write_attr(path, LARGE_BACKUP_ATTR, B_LARGE_ICON_TYPE, *s.backupLarge);
	if (s.backupMini)
		write_attr(path, MINI_BACKUP_ATTR, B_MINI_ICON_TYPE, *s.backupMini);
}

inline std::string
show(const Attr& a)
{
	return a ? "present (" + std::to_string(a->size()) + " bytes)" : "absent";
}

inline void
expect_state(const std::string& path, const FileState& want)
{
	struct Check {
		const char* name;
		type_code type;
		const Attr& want;
	};
	const Check checks[] = {
		{LABEL_ATTR, B_STRING_TYPE, want.label},
		{LARGE_ICON_ATTR, B_LARGE_ICON_TYPE, want.large},
		{MINI_ICON_ATTR, B_MINI_ICON_TYPE, want.mini},
		{LARGE_BACKUP_ATTR, B_LARGE_ICON_TYPE, want.backupLarge},
		{MINI_BACKUP_ATTR, B_MINI_ICON_TYPE, want.backupMini},
	};
	for (const Check& c : checks) {
		type_code type = 0;
		Attr got = read_attr(path, c.name, &type);
		EXPECT_EQ(got.has_value(), c.want.has_value())
			<< c.name << ": got " << show(got) << ", want " << show(c.want);
		if (got && c.want) {
			EXPECT_TRUE(*got == *c.want) << c.name << " differs";
			EXPECT_EQ(type, c.type) << c.name;
		}
	}
}

}  // namespace enginetest
