// The record of labelled files: one entry per file whatever its path does,
// the display order (palette slot, labels of no slot last by name, then
// name and folder) and the filters.
#include <gtest/gtest.h>

#include <Message.h>

#include "LabelledFiles.h"

namespace {

LabelledFile file(int32 device, int64 node, const char* folder, const char* name,
	const char* label)
{
	LabelledFile f;
	f.device = device;
	f.node = node;
	f.folder = folder;
	f.name = name;
	f.label = label;
	return f;
}

std::vector<std::string> paths(const std::vector<const LabelledFile*>& rows)
{
	std::vector<std::string> out;
	for (const LabelledFile* row : rows)
		out.push_back(row->Path() + " " + row->label);
	return out;
}

}  // namespace

TEST(LabelledFiles, RowsSortByPaletteSlotThenNameThenFolder)
{
	BMessage settings;
	settings.AddString("label1", "Essential");
	settings.AddString("label2", "Hot");
	settings.AddString("label7", "Archive");
	LabelNames names(&settings);
	EXPECT_EQ(names.Slot("Hot"), 2);
	EXPECT_EQ(names.Slot("hot"), 0) << "names match byte for byte";
	EXPECT_EQ(names.Slot("Cool"), 4) << "an unset slot has its default name";

	LabelledFiles files;
	files.Put(file(1, 10, "/a", "zeta.txt", "Hot"));
	files.Put(file(1, 11, "/b", "alpha.txt", "Hot"));
	files.Put(file(1, 12, "/a", "alpha.txt", "Hot"));
	files.Put(file(2, 10, "/m", "beta.txt", "Essential"));
	files.Put(file(1, 13, "/", "root.txt", "Archive"));
	files.Put(file(1, 14, "/x", "foreign.txt", "Zz custom"));
	files.Put(file(1, 15, "/x", "other.txt", "Aa custom"));
	std::vector<std::string> expected = {"/m/beta.txt Essential", "/a/alpha.txt Hot",
		"/b/alpha.txt Hot", "/a/zeta.txt Hot", "/root.txt Archive", "/x/other.txt Aa custom",
		"/x/foreign.txt Zz custom"};
	EXPECT_EQ(paths(files.Rows(names, LabelledFiles::kAllLabels, LabelledFiles::kAllVolumes)),
		expected);

	struct Filter {
		int slot;
		int32 device;
		std::vector<std::string> rows;
	};
	for (const Filter& f : std::vector<Filter>{
			 {2, LabelledFiles::kAllVolumes, {"/a/alpha.txt Hot", "/b/alpha.txt Hot", "/a/zeta.txt Hot"}},
			 {0, LabelledFiles::kAllVolumes, {"/x/other.txt Aa custom", "/x/foreign.txt Zz custom"}},
			 {LabelledFiles::kAllLabels, 2, {"/m/beta.txt Essential"}},
			 {2, 2, {}},
			 {5, LabelledFiles::kAllVolumes, {}}})
		EXPECT_EQ(paths(files.Rows(names, f.slot, f.device)), f.rows) << f.slot << " " << f.device;
}

TEST(LabelledFiles, OneEntryPerFileAcrossRenamesAndRelabels)
{
	LabelNames names(nullptr);
	LabelledFiles files;
	EXPECT_TRUE(files.Put(file(1, 10, "/a", "x.txt", "Hot")));
	EXPECT_FALSE(files.Put(file(1, 10, "/a", "x.txt", "Hot"))) << "nothing changed";
	EXPECT_TRUE(files.Put(file(1, 10, "/b", "y.txt", "Hot"))) << "moved";
	EXPECT_TRUE(files.Put(file(1, 10, "/b", "y.txt", "Cool"))) << "relabelled";
	EXPECT_TRUE(files.Put(file(2, 10, "/b", "y.txt", "Cool"))) << "same inode, other volume";
	EXPECT_EQ(files.Count(), 2u);
	ASSERT_NE(files.Find(1, 10), nullptr);
	EXPECT_EQ(files.Find(1, 10)->Path(), "/b/y.txt");
	EXPECT_EQ(files.Find(1, 10)->label, "Cool");
	EXPECT_TRUE(files.Remove(1, 10));
	EXPECT_FALSE(files.Remove(1, 10));
	files.Put(file(2, 11, "/c", "z", "Hot"));
	EXPECT_EQ(files.RemoveVolume(2), 2u);
	EXPECT_EQ(files.Count(), 0u);
}
