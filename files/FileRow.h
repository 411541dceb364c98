// One row of the file list: the label's swatch, the label, the file name
// and the folder, refreshed from the file's record.
//
// Threads: a list row; the window's thread only.
#pragma once

#include <ColumnListView.h>

#include "LabelledFiles.h"

class FileRow : public BRow {
public:
	enum Column { kSwatchColumn, kLabelColumn, kNameColumn, kFolderColumn };

	FileRow(const LabelledFile& file, const LabelNames& names);
	void Refresh(const LabelledFile& file, const LabelNames& names);

	int32 Device() const { return fDevice; }
	int64 Node() const { return fNode; }
	const std::string& Path() const { return fPath; }
	const std::string& Folder() const { return fFolder; }

	// Rows keep a fixed height, so the list need not measure each one.
	void Update(BView* owner, const BFont* font) override;
	static void SetRowHeight(float height) { sHeight = height; }

private:
	static inline float sHeight = 18;
	int32 fDevice;
	int64 fNode;
	std::string fPath;
	std::string fFolder;
};
