// Taking the label off a batch of files and putting their own icons back.
#pragma once

class BMessage;
class LabelRunReport;

// Consumes the "refs" field of `refs` file by file. Files with icon backups
// get them back (and lose the backups); files without lose their own icons.
// `report`, when given, learns of each file's failure and of each file done.
void RemoveLabel(BMessage* refs, bool doModify, LabelRunReport* report = nullptr);
