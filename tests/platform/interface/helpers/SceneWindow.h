// A window whose look exercises every drawing call, shared by the display
// tests and the helper program that shows it on a real X server.
#pragma once

#include <functional>

#include <Window.h>

class SceneWindow : public BWindow {
public:
	static constexpr float kLeft = 100, kTop = 100;
	// `onDown` gets each mouse down in the scene view's coordinates.
	explicit SceneWindow(std::function<void(BPoint, int32)> onDown = nullptr);
};
