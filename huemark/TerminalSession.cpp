// Raw mode on /dev/tty with the saved settings restored on every way out.
#include "TerminalSession.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What the handlers may touch: plain data set before they are installed.
int sTerminalFd = -1;
struct termios sSavedState;
volatile sig_atomic_t sHaveSaved = 0;
int sSignalPipe[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction sPrevious[3];

void on_stop_signal(int)
{
	int saved = errno;
	// tcsetattr and write are async-signal-safe.
	if (sHaveSaved)
		tcsetattr(sTerminalFd, TCSAFLUSH, &sSavedState);
	char byte = 1;
	if (write(sSignalPipe[1], &byte, 1) < 0) {
	}
	errno = saved;
}

}  // namespace

TerminalSession::TerminalSession()
{
	fFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (fFd < 0)
		return;
	if (tcgetattr(fFd, &fSaved) != 0 || pipe2(sSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		close(fFd);
		fFd = -1;
		return;
	}
	sTerminalFd = fFd;
	sSavedState = fSaved;
	sHaveSaved = 1;
	// The signals are ours while the terminal is raw: each restores it and
	// ends the menu; the previous handlers (the application's) come back
	// with the saved settings.
	struct sigaction action;
	memset(&action, 0, sizeof action);
	action.sa_handler = on_stop_signal;
	sigemptyset(&action.sa_mask);
	for (int i = 0; i < 3; i++)
		sigaction(kSignals[i], &action, &sPrevious[i]);

	struct termios raw = fSaved;
	cfmakeraw(&raw);
	// Output keeps its newline translation, so lines written stay lines.
	raw.c_oflag |= OPOST;
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	if (tcsetattr(fFd, TCSAFLUSH, &raw) != 0) {
		Restore();
		close(fFd);
		fFd = -1;
		return;
	}
	fRaw = true;
}

TerminalSession::~TerminalSession()
{
	Restore();
	if (fFd >= 0)
		close(fFd);
}

void TerminalSession::Restore()
{
	if (sHaveSaved) {
		if (fRaw)
			tcsetattr(fFd, TCSAFLUSH, &fSaved);
		fRaw = false;
		sHaveSaved = 0;
		for (int i = 0; i < 3; i++)
			sigaction(kSignals[i], &sPrevious[i], NULL);
		close(sSignalPipe[0]);
		close(sSignalPipe[1]);
		sSignalPipe[0] = sSignalPipe[1] = -1;
	}
}

void TerminalSession::Write(const std::string& text)
{
	size_t done = 0;
	while (fFd >= 0 && done < text.size()) {
		ssize_t n = write(fFd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;
		done += static_cast<size_t>(n);
	}
}

TerminalKey TerminalSession::ReadKey(int* digit)
{
	if (!fRaw)
		return TerminalKey::kClosed;
	auto readByte = [&](int timeoutMs, unsigned char* byte) -> int {
		struct pollfd fds[2] = {{fFd, POLLIN, 0}, {sSignalPipe[0], POLLIN, 0}};
		int ready = poll(fds, 2, timeoutMs);
		if (ready < 0)
			return errno == EINTR ? 0 : -1;
		if (fds[1].revents != 0)
			return -2;
		if (ready == 0)
			return 0;
		return read(fFd, byte, 1) == 1 ? 1 : -1;
	};
	for (;;) {
		unsigned char c;
		int got = readByte(-1, &c);
		if (got == 0)
			continue;
		if (got == -2)
			return TerminalKey::kEscape;
		if (got < 0)
			return TerminalKey::kClosed;
		if (c == '\r' || c == '\n')
			return TerminalKey::kEnter;
		if (c == 'q' || c == 'Q' || c == 3 /* Ctrl-C */ || c == 4 /* Ctrl-D */)
			return TerminalKey::kEscape;
		if (c >= '0' && c <= '9') {
			*digit = c - '0';
			return TerminalKey::kDigit;
		}
		if (c == 'k')
			return TerminalKey::kUp;
		if (c == 'j')
			return TerminalKey::kDown;
		if (c != 27)
			return TerminalKey::kOther;
		// A lone Escape, or the start of a key's sequence: ESC [ A or, in
		// application cursor mode, ESC O A.
		unsigned char next;
		if (readByte(50, &next) != 1)
			return TerminalKey::kEscape;
		if (next != '[' && next != 'O')
			return TerminalKey::kOther;
		unsigned char final;
		do {
			if (readByte(50, &final) != 1)
				return TerminalKey::kOther;
		} while (final >= '0' && final <= '9');
		if (final == 'A')
			return TerminalKey::kUp;
		if (final == 'B')
			return TerminalKey::kDown;
		return TerminalKey::kOther;
	}
}
