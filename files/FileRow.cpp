// The file list's rows.
#include "FileRow.h"

FileRow::FileRow(const LabelledFile& file, const LabelNames& names)
{
	Refresh(file, names);
}

void FileRow::Refresh(const LabelledFile& file, const LabelNames& names)
{
	fDevice = file.device;
	fNode = file.node;
	fPath = file.Path();
	fFolder = file.folder;
	SetColor(names.Color(file.label));
	SetField(kLabelColumn, file.label.c_str());
	SetField(kNameColumn, file.name.c_str());
	SetField(kFolderColumn, file.folder.c_str());
}

void FileRow::Update(BView* owner, const BFont* font)
{
	SetHeight(sHeight);
}
