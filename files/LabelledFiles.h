// The labelled files the window knows, one entry per file (device and
// inode), and the rows it shows: filtered by label and volume and sorted by
// label (palette order, then labels of no slot by name), then file name,
// then folder.
//
// Threads: owned and used by the window's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

class BMessage;

struct LabelledFile {
	int32 device = -1;
	int64 node = -1;
	std::string folder;   // absolute path of the folder holding it
	std::string name;
	std::string label;
	std::string Path() const { return folder == "/" ? "/" + name : folder + "/" + name; }
};

// Where a label sorts and how it shows: the palette slot whose name it
// carries (1 to 7; 0 for none), and that slot's colour.
class LabelNames {
public:
	// Slot names from the settings message (default names where unset).
	explicit LabelNames(const BMessage* settings);
	// The slot of `label`, 0 when no slot carries the name; among equal
	// names the highest slot wins, as the labelling engine decides colours.
	int Slot(const std::string& label) const;
	const std::string& Name(int slot) const { return fNames[slot - 1]; }
	rgb_color Color(const std::string& label) const;

private:
	std::string fNames[7];
};

class LabelledFiles {
public:
	static constexpr int kAllLabels = -1;
	static constexpr int32 kAllVolumes = -1;

	// Adds the file or replaces what was known of it; true when anything
	// that shows changed.
	bool Put(const LabelledFile& file);
	// Forgets the file; true when it was known.
	bool Remove(int32 device, int64 node);
	// Forgets every file of the volume; how many there were.
	size_t RemoveVolume(int32 device);
	const LabelledFile* Find(int32 device, int64 node) const;
	size_t Count() const { return fFiles.size(); }

	// The files that pass the filter (a slot, 0 for labels of no slot, or
	// kAllLabels; a device or kAllVolumes), in display order.
	std::vector<const LabelledFile*> Rows(const LabelNames& names, int slot, int32 device) const;
	// Display order: label slot (no slot last, then by label), name, folder.
	static bool Before(const LabelNames& names, const LabelledFile& a, const LabelledFile& b);

private:
	struct Key {
		int32 device;
		int64 node;
		bool operator==(const Key& other) const = default;
	};
	struct KeyHash {
		size_t operator()(const Key& k) const
		{
			return std::hash<int64>()(k.node) * 31 + std::hash<int32>()(k.device);
		}
	};
	std::unordered_map<Key, LabelledFile, KeyHash> fFiles;
};
