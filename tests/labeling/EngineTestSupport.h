// Fixtures shared by the labelling engine's tests: files with real
// attributes, icon data, expected tints computed independently of the
// engine, captured standard output, and scratch mounts.
#pragma once

#include <AppDefs.h>
#include <Bitmap.h>
#include <ColorMap.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <TestEnvironment.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace enginetest {

typedef std::vector<uint8> Bytes;

// Icon data with transparent corners and a spread of visible indexes; the
// seed makes the large, mini and type icons tell apart.
inline Bytes
make_icon(int side, int seed)
{
	Bytes icon((size_t)(side * side));
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			bool corner = (x < 2 || x >= side - 2) && (y < 2 || y >= side - 2);
			icon[(size_t)(y * side + x)] = corner
				? B_TRANSPARENT_MAGIC_CMAP8
				: (uint8)((x * 7 + y * 13 + seed * 31) % 255);
		}
	}
	return icon;
}

// The tint as the colouring rule defines it, through the full scan of the
// map rather than the engine's lookup.
inline Bytes
expected_tint(Bytes icon, rgb_color color)
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	for (uint8& p : icon) {
		if (p == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		rgb_color c = map.ColorForIndex(p);
		p = map.BruteForceIndexForColor((c.red + color.red) / 2, (c.green + color.green) / 2,
			(c.blue + color.blue) / 2);
	}
	return icon;
}

inline Bytes
label_bytes(const std::string& name)
{
	Bytes b(name.begin(), name.end());
	b.push_back(0);
	return b;
}

inline void
write_attr(const std::string& path, const char* name, type_code type, const Bytes& value)
{
	BNode node(path.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK) << path;
	ASSERT_EQ(node.WriteAttr(name, type, 0, value.data(), value.size()), (ssize_t)value.size())
		<< name;
}

// The attribute's bytes, or nothing when it is absent.
inline std::optional<Bytes>
read_attr(const std::string& path, const char* name, type_code* type = nullptr)
{
	BNode node(path.c_str());
	attr_info info;
	if (node.InitCheck() != B_OK || node.GetAttrInfo(name, &info) != B_OK)
		return std::nullopt;
	if (type != nullptr)
		*type = info.type;
	Bytes value((size_t)info.size);
	ssize_t read = node.ReadAttr(name, info.type, 0, value.data(), value.size());
	if (read < 0)
		return std::nullopt;
	value.resize((size_t)read);
	return value;
}

inline void
set_type(const std::string& path, const char* type)
{
	BNode node(path.c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.SetType(type), B_OK);
}

inline BBitmap*
icon_bitmap(const Bytes& data)
{
	int side = data.size() == 1024 ? 32 : 16;
	BBitmap* bitmap = new BBitmap(BRect(0, 0, side - 1, side - 1), B_CMAP8);
	bitmap->SetBits(data.data(), (int32)data.size(), 0, B_CMAP8);
	return bitmap;
}

inline void
add_ref(BMessage* refs, const std::string& path)
{
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
	ASSERT_EQ(refs->AddRef("refs", &ref), B_OK);
}

// Runs `work` with standard output going into a string.
inline std::string
capture_stdout(const std::function<void()>& work)
{
	fflush(stdout);
	testing::internal::CaptureStdout();
	work();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

inline time_t
mtime_of(const std::string& path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return -1;
	return st.st_mtime;
}

inline void
set_old_mtime(const std::string& path)
{
	BEntry entry(path.c_str());
	ASSERT_EQ(entry.SetModificationTime(1000000000), B_OK);
}

// A file system mounted on a fresh directory for the length of a test;
// needs root. Unmounted lazily on destruction.
class ScratchMount {
public:
	ScratchMount(const char* type, const char* options)
	{
		fPoint = fDir.file("mnt");
		mkdir(fPoint.c_str(), 0755);
		fMounted = mount("huemark-test", fPoint.c_str(), type, 0, options) == 0;
	}
	~ScratchMount()
	{
		if (fMounted)
			umount2(fPoint.c_str(), MNT_DETACH);
	}
	bool Mounted() const { return fMounted; }
	std::string file(const char* leaf) const { return fPoint + "/" + leaf; }
	bool RemountReadOnly()
	{
		return mount(nullptr, fPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
	}

private:
	test::TempDir fDir;
	std::string fPoint;
	bool fMounted;
};

}  // namespace enginetest

namespace enginetest {

// Fills the file's extended-attribute space (ext4 keeps all of a file's
// attributes in the inode and one block) until a value of `room` bytes
// under the name `probeName` still fits, but little more: by default a
// small value fits and an icon-sized one does not. False when the file
// system never runs out (no limit, or values kept elsewhere).
inline bool
fill_attribute_space(const std::string& path, size_t room = 160,
	const char* probeName = "user.zprobe")
{
	const std::string filler(200, 'f');
	const std::string probe(room, 'p');
	int count = 0;
	for (; count < 2000; count++) {
		std::string name = "user.zfill" + std::to_string(count);
		if (setxattr(path.c_str(), name.c_str(), filler.data(), filler.size(), 0) != 0)
			break;
	}
	if (count == 2000 || errno != ENOSPC)
		return false;
	while (count > 0) {
		if (setxattr(path.c_str(), probeName, probe.data(), probe.size(), 0) == 0) {
			removexattr(path.c_str(), probeName);
			return true;
		}
		count--;
		removexattr(path.c_str(), ("user.zfill" + std::to_string(count)).c_str());
	}
	return false;
}

}  // namespace enginetest
