// Reading a whole file with open and read.
#include "FileContents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Errors.h"
#include "FileDescriptor.h"

namespace platform {

status_t read_file_contents(const char* path, std::string* contents, bool* opened)
{
	contents->clear();
	FileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC));
	if (opened != nullptr)
		*opened = fd.Get() >= 0;
	if (fd.Get() < 0)
		return status_from_errno(errno);
	char buffer[16384];
	for (;;) {
		ssize_t got = read(fd.Get(), buffer, sizeof(buffer));
		if (got == 0)
			return B_OK;
		if (got < 0) {
			if (errno == EINTR)
				continue;
			status_t status = status_from_errno(errno);
			contents->clear();
			return status;
		}
		contents->append(buffer, (size_t)got);
	}
}

}  // namespace platform
