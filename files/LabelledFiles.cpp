// The window's record of labelled files and the order and filter of its
// rows.
#include "LabelledFiles.h"

#include <algorithm>

#include <Message.h>

#include "LabelPalette.h"

LabelNames::LabelNames(const BMessage* settings)
{
	for (int slot = 1; slot <= kLabelSlotCount; slot++)
		fNames[slot - 1] = label_slot_name(settings, slot);
}

int LabelNames::Slot(const std::string& label) const
{
	for (int slot = kLabelSlotCount; slot >= 1; slot--) {
		if (fNames[slot - 1] == label)
			return slot;
	}
	return 0;
}

rgb_color LabelNames::Color(const std::string& label) const
{
	int slot = Slot(label);
	return slot > 0 ? label_slot_color(slot) : make_color(255, 255, 255);
}

bool LabelledFiles::Put(const LabelledFile& file)
{
	Key key{file.device, file.node};
	auto found = fFiles.find(key);
	if (found == fFiles.end()) {
		fFiles.emplace(key, file);
		return true;
	}
	LabelledFile& known = found->second;
	if (known.folder == file.folder && known.name == file.name && known.label == file.label)
		return false;
	known = file;
	return true;
}

bool LabelledFiles::Remove(int32 device, int64 node)
{
	return fFiles.erase(Key{device, node}) > 0;
}

size_t LabelledFiles::RemoveVolume(int32 device)
{
	return std::erase_if(fFiles, [device](const auto& entry) { return entry.first.device == device; });
}

const LabelledFile* LabelledFiles::Find(int32 device, int64 node) const
{
	auto found = fFiles.find(Key{device, node});
	return found == fFiles.end() ? nullptr : &found->second;
}

bool LabelledFiles::Before(const LabelNames& names, const LabelledFile& a, const LabelledFile& b)
{
	int slotA = names.Slot(a.label), slotB = names.Slot(b.label);
	// Labels of no slot come after the seven.
	int rankA = slotA == 0 ? kLabelSlotCount + 1 : slotA;
	int rankB = slotB == 0 ? kLabelSlotCount + 1 : slotB;
	if (rankA != rankB)
		return rankA < rankB;
	if (slotA == 0 && a.label != b.label)
		return a.label < b.label;
	if (a.name != b.name)
		return a.name < b.name;
	if (a.folder != b.folder)
		return a.folder < b.folder;
	return a.node < b.node;
}

std::vector<const LabelledFile*> LabelledFiles::Rows(const LabelNames& names, int slot,
	int32 device) const
{
	std::vector<const LabelledFile*> rows;
	rows.reserve(fFiles.size());
	for (const auto& [key, file] : fFiles) {
		if (device != kAllVolumes && file.device != device)
			continue;
		if (slot != kAllLabels && names.Slot(file.label) != slot)
			continue;
		rows.push_back(&file);
	}
	// The slot of each file once, not once per comparison.
	std::vector<std::pair<int, const LabelledFile*>> ranked;
	ranked.reserve(rows.size());
	for (const LabelledFile* file : rows) {
		int s = names.Slot(file->label);
		ranked.emplace_back(s == 0 ? kLabelSlotCount + 1 : s, file);
	}
	std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
		if (a.first != b.first)
			return a.first < b.first;
		const LabelledFile& x = *a.second;
		const LabelledFile& y = *b.second;
		if (a.first == kLabelSlotCount + 1 && x.label != y.label)
			return x.label < y.label;
		if (x.name != y.name)
			return x.name < y.name;
		if (x.folder != y.folder)
			return x.folder < y.folder;
		return x.node < y.node;
	});
	for (size_t i = 0; i < ranked.size(); i++)
		rows[i] = ranked[i].second;
	return rows;
}
