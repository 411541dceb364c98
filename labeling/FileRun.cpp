// FileRun: a file's failure told to the run's report, under the path the
// run named it by.
#include "FileRun.h"

#include "RunReport.h"

#include <Entry.h>
#include <Errors.h>
#include <Path.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

// The entry as the run named it, not followed: the link, for a link.
std::string
named_path(const entry_ref* ref)
{
	BPath path(ref);
	if (path.InitCheck() == B_OK && path.Path() != nullptr)
		return path.Path();
	return ref != nullptr && ref->name != nullptr ? ref->name : "";
}

}  // namespace

void
FileRun::Fail(status_t status)
{
	Fail(status_text(status));
}

void
FileRun::Fail(const char* reason)
{
	fFailed = true;
	if (fReport != nullptr)
		fReport->Fail(named_path(fRef), reason);
}

void
FileRun::FailOpen(status_t status)
{
	fFailed = true;
	if (fReport == nullptr)
		return;
	std::string path = named_path(fRef);
	struct stat st;
	if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0
		&& errno == ENOENT) {
		fReport->Fail(path, "dangling link");
		return;
	}
	fReport->Fail(path, status_text(status));
}
