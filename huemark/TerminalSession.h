// The controlling terminal while a menu is shown on it: /dev/tty opened,
// raw mode on, and the saved settings put back on every way out — the
// destructor, and SIGINT, SIGTERM and SIGHUP, which also end the session
// like a dismissal. Knows keys and bytes, nothing of menus.
//
// Threads: one session at a time, owned and used by the thread that made
// it. The signal handlers only restore the saved settings and write to a
// pipe the session reads.
#pragma once

#include <string>

#include <termios.h>

enum class TerminalKey {
	kUp,
	kDown,
	kEnter,
	kEscape,   // Escape, q, Ctrl-C, or a stop signal
	kDigit,    // with the digit's value
	kOther,
	kClosed,   // the terminal went away
};

class TerminalSession {
public:
	TerminalSession();
	~TerminalSession();
	TerminalSession(const TerminalSession&) = delete;
	TerminalSession& operator=(const TerminalSession&) = delete;

	// False when there is no terminal to open or it refuses raw mode.
	bool IsOpen() const { return fFd >= 0; }
	// Waits for the next key; `digit` gets a digit's value.
	TerminalKey ReadKey(int* digit);
	void Write(const std::string& text);
	// Puts the saved settings back now (also done by the destructor).
	void Restore();

private:
	int fFd = -1;
	bool fRaw = false;
	struct termios fSaved;
};
