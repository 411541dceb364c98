// huelabel on real files: set, get, find and clear on a table of awkward
// names, the attributes compared byte for byte with what the engine writes
// when the picker calls it, and find answered through a label index and by
// walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <AppDefs.h>
#include <Entry.h>
#include <FsInfo.h>
#include <Node.h>
#include <Message.h>
#include <String.h>
#include <TypeConstants.h>

#include "../platform/storage/NodeTestSupport.h"
#include "AddLabel.h"
#include "HuelabelRunner.h"
#include "TestEnvironment.h"

namespace {

using huelabel_test::run;
using huelabel_test::split0;

// Names a shell script or a file manager may well meet.
const std::vector<std::string> kAwkwardNames = {
	"plain",
	"with space",
	"new\nline",
	"tab\there",
	"it's \"quoted\"",
	"-starts-with-dash",
	"invalid \xff\xfe utf-8",
	"\xc3\xa9t\xc3\xa9 \xe2\x98\x85",
	"trailing space ",
	"*?[glob]",
};

// Every attribute as the platform reads it: name → type code and bytes.
// (The stored extended attributes of non-string values carry a salt of the
// file's own, so they differ between any two files by design.)
std::map<std::string, std::string> all_attrs(const std::string& path)
{
	std::map<std::string, std::string> attrs;
	BNode node(path.c_str());
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK) {
			attrs[name] = "?";
			continue;
		}
		std::string value(static_cast<size_t>(info.size), '\0');
		ssize_t got = node.ReadAttr(name, info.type, 0, value.data(), value.size());
		value.resize(got > 0 ? static_cast<size_t>(got) : 0);
		attrs[name] = std::to_string(info.type) + ":" + value;
	}
	return attrs;
}

// A short account of how two attribute sets differ, not the bytes.
std::string difference(const std::map<std::string, std::string>& got,
	const std::map<std::string, std::string>& want)
{
	std::string text;
	for (const auto& [name, value] : want) {
		auto it = got.find(name);
		if (it == got.end())
			text += " missing " + name + ";";
		else if (it->second != value)
			text += " differs " + name + ";";
	}
	for (const auto& [name, value] : got) {
		if (want.count(name) == 0)
			text += " extra " + name + ";";
	}
	return text;
}

// Labels `path` the way the picker does: the engine, in this process.
void label_with_engine(const std::string& path, const char* label)
{
	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref;
	BEntry(path.c_str(), false).GetRef(&ref);
	refs.AddRef("refs", &ref);
	BMessage settings;
	BString name(label);
	AddLabel(&refs, &name, true, true, &settings);
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
	std::sort(v.begin(), v.end());
	return v;
}

// find's NUL-separated output under `root`.
std::vector<std::string> find0(const std::vector<std::string>& args)
{
	std::vector<std::string> full{"-0", "find"};
	full.insert(full.end(), args.begin(), args.end());
	huelabel_test::Result result = run(full);
	EXPECT_EQ(result.code, 0) << result.err;
	return sorted(split0(result.out));
}

TEST(HuelabelRoundtrip, AwkwardNamesSetGetFindClear)
{
	test::TempDir dir;
	std::vector<std::string> paths;
	for (const std::string& name : kAwkwardNames) {
		paths.push_back(dir.file(name));
		ASSERT_TRUE(test::write_file(paths.back(), "some text\n"));
	}
	std::string reference = dir.file("reference");
	ASSERT_TRUE(test::write_file(reference, "some text\n"));
	label_with_engine(reference, "Hot");

	std::vector<std::string> args{"set", "hot", "--"};
	args.insert(args.end(), paths.begin(), paths.end());
	huelabel_test::Result set = run(args);
	ASSERT_EQ(set.code, 0) << set.err;
	EXPECT_EQ(set.out, "") << "nothing on standard output without --trace";
	EXPECT_EQ(set.err, "");

	std::map<std::string, std::string> want = all_attrs(reference);
	ASSERT_EQ(want["META:label"], std::to_string(B_STRING_TYPE) + ":" + std::string("Hot", 4));
	ASSERT_EQ(want.count("BEOS:L:STD_ICON"), 1u) << "tinted icons are part of the label";
	for (const std::string& path : paths)
		EXPECT_EQ(difference(all_attrs(path), want), "") << "against the engine's, on " << path;

	// get, NUL-separated: path then label, for every file.
	std::vector<std::string> getArgs{"-0", "get", "--"};
	getArgs.insert(getArgs.end(), paths.begin(), paths.end());
	huelabel_test::Result get = run(getArgs);
	ASSERT_EQ(get.code, 0) << get.err;
	std::vector<std::string> records = split0(get.out);
	ASSERT_EQ(records.size(), 2 * paths.size());
	for (size_t i = 0; i < paths.size(); i++) {
		EXPECT_EQ(records[2 * i], paths[i]);
		EXPECT_EQ(records[2 * i + 1], "Hot");
	}

	// find walks this directory (no index in a test's own data folder).
	std::vector<std::string> everything = paths;
	everything.push_back(reference);
	EXPECT_EQ(find0({dir.path()}), sorted(everything));
	EXPECT_EQ(find0({"Hot", dir.path()}), sorted(everything));
	EXPECT_EQ(find0({"Cool", dir.path()}), std::vector<std::string>{});

	std::vector<std::string> clearArgs{"clear", "--"};
	clearArgs.insert(clearArgs.end(), paths.begin(), paths.end());
	huelabel_test::Result clear = run(clearArgs);
	ASSERT_EQ(clear.code, 0) << clear.err;
	for (const std::string& path : paths) {
		std::map<std::string, std::string> attrs = all_attrs(path);
		EXPECT_EQ(attrs.count("META:label"), 0u) << path;
		EXPECT_EQ(attrs.count("BEOS:L:STD_ICON"), 0u) << "no icon was there before: " << path;
	}
	EXPECT_EQ(find0({dir.path()}), std::vector<std::string>{reference});
}

TEST(HuelabelRoundtrip, FindThroughTheIndexAndByWalking)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a tmpfs needs root";
	nodetest::ScopedMount volume("tmpfs", "size=8m");
	ASSERT_TRUE(volume.mounted()) << strerror(volume.error());
	int32 device = dev_for_path(volume.path().c_str());
	ASSERT_GE(device, 0);
	mkdir(volume.file("sub").c_str(), 0755);
	mkdir(volume.file("sub/deeper").c_str(), 0755);

	// Labelled behind the platform's back before any index exists: a walk
	// finds it, an index (which holds only values written after it was
	// made) does not. That tells the two ways apart.
	std::string early = volume.file("sub/early");
	ASSERT_TRUE(test::write_file(early, "x"));
	ASSERT_EQ(setxattr(early.c_str(), "user.META:label", "Hot", 4, 0), 0);

	EXPECT_EQ(find0({volume.path()}), std::vector<std::string>{early});

	ASSERT_EQ(fs_create_index(device, "META:label", B_STRING_TYPE, 0), B_OK);
	std::vector<std::string> names = {"sub/deeper/new\nline", "sub/one", "two \xff"};
	std::vector<std::string> paths;
	for (const std::string& name : names) {
		paths.push_back(volume.file(name));
		ASSERT_TRUE(test::write_file(paths.back(), "x"));
	}
	ASSERT_EQ(run({"set", "Hot", paths[0], paths[1]}).code, 0);
	ASSERT_EQ(run({"set", "4", paths[2]}).code, 0);

	EXPECT_EQ(find0({volume.path()}), sorted(paths)) << "answered from the index";
	EXPECT_EQ(find0({"hot", volume.path()}), sorted({paths[0], paths[1]}));
	EXPECT_EQ(find0({"Cool", volume.path()}), std::vector<std::string>{paths[2]});
	EXPECT_EQ(find0({volume.file("sub")}), sorted({paths[0], paths[1]})) << "kept to the subtree";

	// The paths are shown as given, relative ones too, and raw into a pipe.
	std::string command = "cd '" + volume.path() + "' && '" + huelabel_test::program()
		+ "' find Cool .";
	EXPECT_EQ(test::command_output(command), std::string("./two \xff\n"));

	ASSERT_EQ(run({"clear", paths[0], paths[1], paths[2]}).code, 0);
	EXPECT_EQ(find0({volume.path()}), std::vector<std::string>{});
}

TEST(HuelabelRoundtrip, LinksAreFollowedWhenLabellingAndNotWhenFinding)
{
	test::TempDir dir;
	std::string target = dir.file("target");
	std::string link = dir.file("link");
	ASSERT_TRUE(test::write_file(target, "x"));
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	ASSERT_EQ(run({"set", "Hot", link}).code, 0);
	bool found = false;
	EXPECT_EQ(nodetest::raw_xattr(target, "user.META:label", &found), std::string("Hot", 4));
	EXPECT_TRUE(found);
	EXPECT_EQ(find0({dir.path()}), std::vector<std::string>{target});
}

}  // namespace
