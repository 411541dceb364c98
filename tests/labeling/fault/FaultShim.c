/* A fault injector for the labelling engine's crash tests, preloaded into
 * a child process: it counts the calls that change a file (setting and
 * removing extended attributes, setting times) and ends the process with
 * SIGKILL at the call numbered HUEMARK_FAULT_AT, before that call reaches
 * the kernel. Calls 1 to N-1 are done, call N and everything after are
 * not, exactly as if the machine had stopped between two system calls.
 * Without the variable (or with 0) it only forwards. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

static long fault_at = -1;
static long calls = 0;

static void
count_call(void)
{
	if (fault_at < 0) {
		const char* at = getenv("HUEMARK_FAULT_AT");
		fault_at = at != NULL ? atol(at) : 0;
	}
	calls++;
	if (fault_at > 0 && calls == fault_at)
		raise(SIGKILL);
}

#define NEXT(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef int (*setxattr_fn)(const char*, const char*, const void*, size_t, int);
typedef int (*lsetxattr_fn)(const char*, const char*, const void*, size_t, int);
typedef int (*fsetxattr_fn)(int, const char*, const void*, size_t, int);
typedef int (*removexattr_fn)(const char*, const char*);
typedef int (*lremovexattr_fn)(const char*, const char*);
typedef int (*fremovexattr_fn)(int, const char*);
typedef int (*utimensat_fn)(int, const char*, const struct timespec[2], int);
typedef int (*futimens_fn)(int, const struct timespec[2]);

int
setxattr(const char* path, const char* name, const void* value, size_t size, int flags)
{
	count_call();
	return NEXT(setxattr)(path, name, value, size, flags);
}

int
lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags)
{
	count_call();
	return NEXT(lsetxattr)(path, name, value, size, flags);
}

int
fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
	count_call();
	return NEXT(fsetxattr)(fd, name, value, size, flags);
}

int
removexattr(const char* path, const char* name)
{
	count_call();
	return NEXT(removexattr)(path, name);
}

int
lremovexattr(const char* path, const char* name)
{
	count_call();
	return NEXT(lremovexattr)(path, name);
}

int
fremovexattr(int fd, const char* name)
{
	count_call();
	return NEXT(fremovexattr)(fd, name);
}

int
utimensat(int dirfd, const char* path, const struct timespec times[2], int flags)
{
	count_call();
	return NEXT(utimensat)(dirfd, path, times, flags);
}

int
futimens(int fd, const struct timespec times[2])
{
	count_call();
	return NEXT(futimens)(fd, times);
}
