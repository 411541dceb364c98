// A small application for the application kit tests. It appends one line
// per event the platform delivers to the file named by HUEMARK_TEST_LOG:
//   "<pid> argv <argc> <argv[1]> ...", "<pid> refs <dir>/<name> ...",
//   "<pid> message <what>", "<pid> ready", "<pid> quit-requested", "<pid> end".
// HUEMARK_TEST_STAY=1 keeps it running after ReadyToRun until a quit request.
// Two special command lines do not start an application:
//   --resources   prints the compiled-in resources and exits
//   --host <path>... calls the exported process_refs (found through the
//                 dynamic symbol table) with refs to the paths, as a file
//                 manager would, and exits
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <AppDefs.h>
#include <Application.h>
#include <EntryRef.h>
#include <Message.h>
#include <Resources.h>
#include <Roster.h>

namespace {

void log_line(const std::string& text)
{
	const char* path = getenv("HUEMARK_TEST_LOG");
	if (path == nullptr)
		return;
	std::string line = std::to_string(getpid()) + " " + text + "\n";
	int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	(void)!write(fd, line.data(), line.size());
	close(fd);
}

const char* own_signature()
{
	const platform::AppResources* resources = platform::own_resources();
	return resources != nullptr ? resources->Signature() : "application/x-vnd.huemark-test-none";
}

class Probe : public BApplication {
public:
	Probe() : BApplication(own_signature()) {}

	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string text = "argv " + std::to_string(argc);
		for (int32 i = 1; i < argc; i++)
			text += std::string(" ") + argv[i];
		log_line(text);
	}

	void RefsReceived(BMessage* message) override
	{
		std::string text = "refs";
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
			text += " ";
			text += ref.directory_path() != nullptr ? ref.directory_path() : "?";
			text += "/";
			text += ref.name != nullptr ? ref.name : "?";
		}
		log_line(text);
	}

	void ReadyToRun() override
	{
		log_line("ready");
		const char* stay = getenv("HUEMARK_TEST_STAY");
		if (stay == nullptr || strcmp(stay, "1") != 0)
			PostMessage(B_QUIT_REQUESTED);
	}

	bool QuitRequested() override
	{
		log_line("quit-requested");
		return true;
	}

	void MessageReceived(BMessage* message) override
	{
		char what[5] = {0};
		for (int i = 0; i < 4; i++)
			what[i] = (char)(message->what >> (24 - 8 * i));
		log_line(std::string("message ") + what);
		BApplication::MessageReceived(message);
	}
};

int print_resources()
{
	const platform::AppResources* r = platform::own_resources();
	if (r == nullptr) {
		printf("none\n");
		return 1;
	}
	uint32 flags = 0;
	r->Flags(&flags);
	version_info version;
	r->Version(&version);
	printf("signature=%s\nflags=%u\nfile_type=%s\n", r->Signature(), flags, r->FileType());
	printf("version=%u.%u.%u/%u/%u\nshort=%s\nlong=%s|\n", version.major, version.middle,
		version.minor, version.variety, version.internal, version.short_info, version.long_info);
	for (int32 i = 0; i < r->CountSupportedTypes(); i++)
		printf("supports=%s\n", r->SupportedTypeAt(i));
	const uint8* large = r->Icon(true);
	const uint8* mini = r->Icon(false);
	printf("large[33]=%u large[1023]=%u mini[17]=%u mini[16]=%u\n", large[33], large[1023], mini[17],
		mini[16]);
	const uint8* folder = r->IconForType("application/x-vnd.Be-directory", true);
	printf("folder_large=%u folder_mini=%s\n", folder != nullptr ? folder[100] : 999,
		r->IconForType("application/x-vnd.be-directory", false) == nullptr ? "none" : "some");
	return 0;
}

int act_as_host(int argc, char** argv)
{
	typedef void (*process_refs_t)(entry_ref, BMessage*, void*);
	auto entry = reinterpret_cast<process_refs_t>(dlsym(RTLD_DEFAULT, "process_refs"));
	if (entry == nullptr) {
		fprintf(stderr, "process_refs is not in the dynamic symbol table\n");
		return 3;
	}
	BMessage refs(B_REFS_RECEIVED);
	for (int i = 2; i < argc; i++) {
		std::string path = argv[i];
		std::string directory = path.substr(0, path.rfind('/'));
		struct stat st;
		if (stat(directory.c_str(), &st) != 0)
			return 4;
		entry_ref ref(device_id_from_linux(st.st_dev), (int64)st.st_ino,
			path.substr(path.rfind('/') + 1).c_str());
		ref.set_directory_path(directory.c_str());
		refs.AddRef("refs", &ref);
	}
	entry(entry_ref(), &refs, nullptr);
	log_line("host-called");
	return 0;
}

}  // namespace

// The file manager's add-on entry, exported under its plain name.
extern "C" __attribute__((visibility("default"))) void process_refs(entry_ref directory,
	BMessage* message, void* reserved)
{
	be_roster->Launch(own_signature(), message);
}

int main(int argc, char** argv)
{
	if (argc >= 2 && strcmp(argv[1], "--resources") == 0)
		return print_resources();
	if (argc >= 2 && strcmp(argv[1], "--host") == 0)
		return act_as_host(argc, argv);
	Probe* probe = new Probe;
	probe->Run();
	log_line("end");
	delete probe;
	return 0;
}
