// weston of the test's own, for the backend on a compositor without
// layer-shell and without xdg-decoration (as GNOME's is). Debian's weston 10
// has no virtual input, so it runs with its X11 backend in an Xvfb of the
// test's own: xdotool moves, clicks and types on that X display and weston
// passes it on to its clients as a seat's pointer and keyboard, and the X
// screen shows weston's output at (0, 0), so a screenshot of the X root is
// what weston shows. Its desktop shell runs with a plain background, no
// panel and no animations.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompositorProcess.h"
#include "PrivateX.h"
#include "Screen.h"
#include "TestEnvironment.h"

namespace test {

class NestedWeston {
public:
	static constexpr int kWidth = 1000;
	static constexpr int kHeight = 700;
	// The desktop's colour.
	static constexpr uint32_t kBackground = 0x406080;

	NestedWeston()
	{
		if (access("/usr/bin/weston", X_OK) != 0) {
			fWhy = "weston is not installed (Debian package weston)";
			return;
		}
		if (access("/usr/bin/xdotool", X_OK) != 0) {
			fWhy = "xdotool is not installed";
			return;
		}
		if (!fX.IsPrivate()) {
			fWhy = "no Xvfb for weston's X11 backend";
			return;
		}
		fRuntime = fDir.path() + "/runtime";
		mkdir(fRuntime.c_str(), 0700);
		std::string config = fDir.file("weston.ini");
		write_file(config, "[core]\nidle-time=0\n"
			// No picture (there is none at that path): the colour alone.
			"[shell]\nbackground-color=0xff406080\nbackground-image=/nonexistent\n"
			"panel-position=none\nlocking=false\n"
			"animation=none\nstartup-animation=none\nclose-animation=none\nfocus-animation=none\n");
		std::vector<std::string> args = {"/usr/bin/weston", "--backend=x11-backend.so",
			"--use-pixman", "--width=" + std::to_string(kWidth),
			"--height=" + std::to_string(kHeight), "--socket=wayland-test",
			"--config=" + config};
		std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + fRuntime, "DISPLAY=" + fX.Display(),
			"HOME=" + fDir.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
		fPid = spawn_logged(args, env, fDir.file("weston.log"));
		if (fPid <= 0) {
			fWhy = "cannot start weston";
			return;
		}
		std::string socket = fRuntime + "/wayland-test";
		bool ended = false;
		bool listening = wait_for([&] {
			ended = child_ended(fPid);
			return ended || socket_accepts(socket);
		}, 60);
		if (ended) {
			fPid = -1;
			fWhy = "weston ended at start: " + Log();
			return;
		}
		if (!listening) {
			fWhy = "weston made no socket";
			return;
		}
		// The desktop is up once its background shows.
		if (!wait_for([&] {
			ScreenShot shot = Screenshot();
			return shot.Valid() && shot.At(kWidth / 2, kHeight / 2) == kBackground;
		}, 60)) {
			fWhy = "weston showed no desktop: " + Log();
			return;
		}
		// weston's X11 backend follows the X pointer by its motion, which
		// it starts to trust once the pointer has entered its window: from
		// outside the window (the X screen is larger), in.
		if (!Input("mousemove " + std::to_string(kWidth + 50) + " " + std::to_string(kHeight + 50)
				+ " mousemove " + std::to_string(kWidth / 2) + " " + std::to_string(kHeight / 2))) {
			fWhy = "xdotool cannot move the pointer";
			return;
		}
		fSocket = socket;
	}

	~NestedWeston()
	{
		stop_compositor(fPid);
	}

	NestedWeston(const NestedWeston&) = delete;
	NestedWeston& operator=(const NestedWeston&) = delete;

	bool Running() const { return !fSocket.empty(); }
	const std::string& Why() const { return fWhy; }
	std::string Log() const { return read_file(fDir.file("weston.log")); }

	// A client of this compositor only (no X fallback).
	std::vector<std::string> WaylandOnly() const
	{
		return {"WAYLAND_DISPLAY=" + fSocket, "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"};
	}

	// xdotool on weston's X display ("mousemove 10 20 click 1", "key Escape").
	bool Input(const std::string& commands) const
	{
		int code = -1;
		command_output("DISPLAY=" + fX.Display() + " xdotool " + commands + " 2>&1", &code);
		return code == 0;
	}

	// What weston shows; invalid when it cannot be read.
	ScreenShot Screenshot(const std::string& savePng = "") const
	{
		std::string path = fDir.file("screen.ppm");
		int code = -1;
		command_output("DISPLAY=" + fX.Display() + " import -window root -depth 8 -crop "
			+ std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+0+0 ppm:'" + path
			+ "' 2>&1", &code);
		if (code != 0)
			return ScreenShot();
		if (!savePng.empty())
			command_output("convert '" + path + "' '" + savePng + "' 2>&1");
		return read_ppm(read_file(path));
	}

private:
	PrivateX fX;
	TempDir fDir;
	std::string fRuntime;
	std::string fSocket;
	std::string fWhy;
	pid_t fPid = -1;
};

}  // namespace test
