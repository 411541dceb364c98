// Which index belongs to which file system: a disk volume finds its index
// again after being unmounted and mounted elsewhere, and two disks never
// share one. Uses ext4 images on loop devices (root).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <EntryRef.h>
#include <Errors.h>
#include <FsInfo.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "../../../platform/storage/IndexRegistry.h"
#include "../../../platform/storage/MountTable.h"
#include "TestEnvironment.h"
#include "VolumeTestSupport.h"

using voltest::count_labelled;

namespace {

bool run(const std::string& command)
{
	int status = system(command.c_str());
	return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An ext4 image that can be mounted, unmounted and mounted again.
class Ext4Image {
public:
	explicit Ext4Image(const std::string& directory) : fDir(directory)
	{
		fImage = fDir + "/disk.img";
		fMade = run("truncate -s 8M " + fImage + " && mkfs.ext4 -q -F " + fImage
			+ " >/dev/null 2>&1");
	}
	~Ext4Image() { Unmount(); }
	Ext4Image(const Ext4Image&) = delete;
	Ext4Image& operator=(const Ext4Image&) = delete;

	bool made() const { return fMade; }
	bool Mount(const std::string& leaf)
	{
		Unmount();
		fPoint = fDir + "/" + leaf;
		mkdir(fPoint.c_str(), 0755);
		fMounted = run("mount -o loop " + fImage + " " + fPoint + " 2>/dev/null");
		return fMounted;
	}
	void Unmount()
	{
		if (fMounted)
			umount2(fPoint.c_str(), 0);
		fMounted = false;
	}
	const std::string& point() const { return fPoint; }
	int32 Device() const
	{
		struct stat root;
		return stat(fPoint.c_str(), &root) == 0 ? device_id_from_linux(root.st_dev) : -1;
	}

private:
	std::string fDir;
	std::string fImage;
	std::string fPoint;
	bool fMade = false;
	bool fMounted = false;
};

std::string key_of(int32 device)
{
	platform::MountEntry mount;
	if (platform::MountTable::FindVolume(device, &mount) != B_OK)
		return "";
	std::string key;
	if (platform::IndexRegistry::KeyFor(mount, &key) != B_OK)
		return "";
	return key;
}

#define REQUIRE_LOOP_MOUNTS(image) \
	if (!test::running_as_root()) \
		GTEST_SKIP() << "loop-mounting an ext4 image needs root"; \
	if (!(image).made() || !(image).Mount("first")) \
		GTEST_SKIP() << "mkfs.ext4 or loop devices unavailable"

TEST(IndexRegistryTest, DiskVolumeFindsItsIndexAfterMountingElsewhere)
{
	test::TempDir dir;
	Ext4Image image(dir.path());
	REQUIRE_LOOP_MOUNTS(image);
	int32 device = image.Device();
	std::string key = key_of(device);
	ASSERT_FALSE(key.empty());
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::string file = image.point() + "/labelled";
	close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
	{
		BNode node(file.c_str());
		ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "red", 4), 4);
	}

	image.Unmount();
	ASSERT_TRUE(image.Mount("second"));
	int32 again = image.Device();
	EXPECT_EQ(key_of(again), key) << "the key follows the file system, not its mount";
	index_info info;
	EXPECT_EQ(fs_stat_index(again, "META:label", &info), B_OK);
	EXPECT_EQ(fs_create_index(again, "META:label", B_STRING_TYPE, 0), B_FILE_EXISTS);
	status_t status;
	EXPECT_EQ(count_labelled(again, &status), 1);
	EXPECT_EQ(status, B_OK);
}

// Seen only through a bind mount of a subdirectory, then through a mount
// of its root again, the disk's labelled files are found each time.
TEST(IndexRegistryTest, EntriesFollowTheDiskThroughABindMount)
{
	test::TempDir dir;
	Ext4Image image(dir.path());
	REQUIRE_LOOP_MOUNTS(image);
	int32 device = image.Device();
	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	ASSERT_EQ(mkdir((image.point() + "/sub").c_str(), 0755), 0);
	std::string file = image.point() + "/sub/x";
	close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
	{
		BNode node(file.c_str());
		ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "red", 4), 4);
	}

	std::string bind = dir.file("bind");
	ASSERT_EQ(mkdir(bind.c_str(), 0755), 0);
	ASSERT_EQ(mount((image.point() + "/sub").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr), 0);
	image.Unmount();
	auto names = [&](int32 onDevice) {
		std::vector<std::string> found;
		BVolume volume(onDevice);
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate("META:label=red");
		if (query.Fetch() != B_OK)
			return found;
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK)
			found.push_back(std::string(ref.directory_path()) + "/" + ref.name);
		return found;
	};
	EXPECT_EQ(names(device), std::vector<std::string>{bind + "/x"});

	ASSERT_TRUE(image.Mount("again"));
	EXPECT_EQ(names(image.Device()), std::vector<std::string>{image.point() + "/sub/x"})
		<< "the mount of the file system's root is the volume again";
	umount2(bind.c_str(), 0);
}

TEST(IndexRegistryTest, TwoDisksNeverShareAnIndex)
{
	test::TempDir first;
	test::TempDir second;
	Ext4Image one(first.path());
	Ext4Image two(second.path());
	REQUIRE_LOOP_MOUNTS(one);
	ASSERT_TRUE(two.Mount("first"));
	EXPECT_NE(key_of(one.Device()), key_of(two.Device()));
	ASSERT_EQ(fs_create_index(one.Device(), "META:label", B_STRING_TYPE, 0), B_OK);
	index_info info;
	EXPECT_EQ(fs_stat_index(two.Device(), "META:label", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fs_create_index(two.Device(), "META:label", B_STRING_TYPE, 0), B_OK);
}

}  // namespace

namespace {

// A process that writes attributes all the time notices an index another
// process created before its very next write, though it polls the mount
// table only every few milliseconds.
TEST(IndexRegistryTest, IndexCreatedElsewhereCatchesTheNextWrite)
{
	test::TempDir dir;
	std::string file = dir.file("busy");
	close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
	int32 device = dev_for_path(dir.path().c_str());
	BNode node(file.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	// Warms this process's view: no index on this attribute here.
	ASSERT_EQ(node.WriteAttr("test:busy", B_STRING_TYPE, 0, "one", 4), 4);

	int created[2];
	ASSERT_EQ(pipe2(created, O_CLOEXEC | O_NONBLOCK), 0);
	pid_t child = fork();
	if (child == 0) {
		bool ok = fs_create_index(device, "test:busy", B_STRING_TYPE, 0) == B_OK;
		ssize_t ignored = write(created[1], ok ? "y" : "n", 1);
		(void)ignored;
		_exit(0);
	}
	// Keeps writing while the child makes the index, as a labelling
	// program would; the write right after the index exists must reach it.
	char answer = 0;
	test::Watchdog watchdog(30, "waiting for the child to make the index");
	while (read(created[0], &answer, 1) != 1)
		ASSERT_EQ(node.WriteAttr("test:busy", B_STRING_TYPE, 0, "one", 4), 4);
	close(created[0]);
	close(created[1]);
	ASSERT_EQ(answer, 'y');
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_EQ(node.WriteAttr("test:busy", B_STRING_TYPE, 0, "two", 4), 4);

	BVolume volume(device);
	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("test:busy=two"), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	entry_ref ref;
	ASSERT_EQ(query.GetNextRef(&ref), B_OK) << "the write right after the index was made";
	EXPECT_STREQ(ref.name, "busy");
}

}  // namespace
