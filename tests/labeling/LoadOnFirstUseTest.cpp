// The libraries the engine loads on first use (GIO with GLib, libpng): a
// missing or foreign library fails the loader with a reason that names it,
// a labelling run without a working GIO labels its files and says once why
// the file managers' emblems were skipped, and without a working libpng the
// emblem icons fail with a status, said once, and leave no file behind.
#include "AddLabel.h"
#include "GioCalls.h"
#include "PngCalls.h"

#include "EngineTestSupport.h"

#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

struct Loader {
	const char* name;
	// The real library, and the first call its table looks up.
	const char* library;
	const char* firstCall;
	std::function<bool(const char* library, std::string* why)> load;
};

const Loader kLoaders[] = {
	{"GIO", "libgio-2.0.so.0", "g_file_new_for_path",
		[](const char* library, std::string* why) {
			GioCalls calls = {};
			bool loaded = load_gio_calls(library, &calls, why);
			// The GLib calls come through libgio's handle as well.
			return loaded && calls.file_new_for_path != nullptr && calls.main_context_new != nullptr
				&& calls.error_matches != nullptr;
		}},
	{"libpng", "libpng16.so.16", "png_image_write_to_file",
		[](const char* library, std::string* why) {
			PngCalls calls = {};
			bool loaded = load_png_calls(library, &calls, why);
			return loaded && calls.image_write_to_file != nullptr && calls.image_free != nullptr;
		}},
};

TEST(LoadOnFirstUseTest, MissingOrForeignLibraryFailsWithItsReason)
{
	for (const Loader& loader : kLoaders) {
		SCOPED_TRACE(loader.name);
		std::string why;
		EXPECT_TRUE(loader.load(loader.library, &why)) << why;

		why.clear();
		EXPECT_FALSE(loader.load("libhuemark-not-installed.so.0", &why));
		EXPECT_EQ(why.find(std::string(loader.name) + " cannot be loaded ("), 0u) << why;
		EXPECT_NE(why.find("libhuemark-not-installed.so.0"), std::string::npos) << why;

		// A library that loads but is not the one asked for.
		why.clear();
		EXPECT_FALSE(loader.load(LABEL_EMPTY_LIBRARY, &why));
		EXPECT_EQ(why, std::string(LABEL_EMPTY_LIBRARY) + " has no " + loader.firstCall);
	}
}

// A folder holding the empty library under `name`, to put on LD_LIBRARY_PATH
// (searched before the system's libraries).
std::string
foreign_library_folder(const test::TempDir& dir, const std::string& name)
{
	std::string folder = dir.file("lib");
	EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
	int code = -1;
	test::command_output(std::string("cp '") + LABEL_EMPTY_LIBRARY + "' '" + folder + "/" + name
		+ "'", &code);
	EXPECT_EQ(code, 0);
	return folder;
}

TEST(LoadOnFirstUseTest, RunWithoutWorkingGioLabelsAndSaysWhyOnce)
{
	test::TempDir dir;
	std::string libraries = foreign_library_folder(dir, "libgio-2.0.so.0");
	int code = -1;
	std::string a = dir.file("a"), b = dir.file("b");
	ASSERT_TRUE(test::write_file(a, "x"));
	ASSERT_TRUE(test::write_file(b, "x"));

	// A session bus is named, so the run goes for the emblems and loads GIO;
	// the address is never dialled, since loading fails first. Only stderr
	// is kept (the trace goes to stdout).
	std::string out = test::command_output("env DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.file("bus")
		+ " LD_LIBRARY_PATH=" + libraries + " '" + LABEL_FILES + "' Hot '" + a + "' '" + b + "' 2>&1 >/dev/null",
		&code);
	EXPECT_EQ(code, 0) << out;
	EXPECT_EQ(enginetest::read_attr(a, LABEL_ATTR), enginetest::label_bytes("Hot"));
	EXPECT_EQ(enginetest::read_attr(b, LABEL_ATTR), enginetest::label_bytes("Hot"));
	EXPECT_EQ(out, "label_files: file manager emblems skipped: libgio-2.0.so.0 has no "
		"g_file_new_for_path\n");
}

TEST(LoadOnFirstUseTest, EmblemIconsWithoutWorkingLibpngFailSaidOnceAndLeaveNoFile)
{
	test::TempDir dir;
	std::string libraries = foreign_library_folder(dir, "libpng16.so.16");
	// The build's own drawing tool, which writes the theme as a run does.
	int code = -1;
	std::string out = test::command_output("env LD_LIBRARY_PATH=" + libraries + " '"
		+ MAKE_EMBLEMS + "' '" + dir.file("hicolor") + "' 2>&1", &code);
	EXPECT_EQ(code, 1) << out;
	const std::string said =
		"huemark_make_emblems: emblem icons not drawn: libpng16.so.16 has no png_image_write_to_file\n";
	EXPECT_EQ(out.find(said), 0u) << out;
	EXPECT_EQ(out.rfind(said), 0u) << out;
	std::string files = test::command_output("find '" + dir.file("hicolor") + "' -type f");
	EXPECT_EQ(files, "");
}

}  // namespace
