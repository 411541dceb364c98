// The libraries the engine loads on first use (GIO with GLib, libpng): a
// missing or foreign library fails the loader with a reason that names it,
// and a labelling run without a working GIO labels its files and says once
// why the file managers' emblems were skipped.
#include "AddLabel.h"
#include "GioCalls.h"
#include "PngCalls.h"

#include "EngineTestSupport.h"

#include <functional>
#include <string>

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

TEST(LoadOnFirstUseTest, RunWithoutWorkingGioLabelsAndSaysWhyOnce)
{
	test::TempDir dir;
	// The empty library under libgio's name, found before the system's.
	std::string libraries = dir.file("lib");
	ASSERT_EQ(mkdir(libraries.c_str(), 0755), 0);
	int code = -1;
	test::command_output(std::string("cp '") + LABEL_EMPTY_LIBRARY + "' '" + libraries
		+ "/libgio-2.0.so.0'", &code);
	ASSERT_EQ(code, 0);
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

}  // namespace
