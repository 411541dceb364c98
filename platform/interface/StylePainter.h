// The classic grey desktop look in one place: bevels, button and check box
// faces, text field frames, scroll bar parts, menu backgrounds and
// highlights, focus marks and the alert icons. Controls keep their own state
// and behaviour and hand that state to the painter, so the whole look can
// change here without touching a control.
//
// Threads: the painter keeps no state of its own except the alert icons,
// which are built once under a lock; it draws into whatever view it is
// given, so the caller must hold that view's window lock.
#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BBitmap;
class BView;

namespace platform {

class StylePainter {
public:
	// The greys of the look. Panels and windows are kPanel; raised faces are
	// lighter, sunken edges darker.
	static constexpr rgb_color kPanel = {216, 216, 216, 255};
	static constexpr rgb_color kFace = {232, 232, 232, 255};
	static constexpr rgb_color kShine = {255, 255, 255, 255};
	static constexpr rgb_color kShadow = {152, 152, 152, 255};
	static constexpr rgb_color kDarkShadow = {108, 108, 108, 255};
	static constexpr rgb_color kFrame = {80, 80, 80, 255};
	static constexpr rgb_color kText = {0, 0, 0, 255};
	static constexpr rgb_color kDisabledText = {140, 140, 140, 255};
	static constexpr rgb_color kFocus = {0, 0, 229, 255};
	static constexpr rgb_color kFieldBackground = {255, 255, 255, 255};
	static constexpr rgb_color kSelection = {184, 196, 232, 255};
	static constexpr rgb_color kMenuBackground = {224, 224, 224, 255};
	static constexpr rgb_color kMenuSelection = {168, 168, 168, 255};
	static constexpr rgb_color kTrack = {192, 192, 192, 255};
	static constexpr rgb_color kCheckMark = {24, 24, 96, 255};

	// Width of a vertical scroll bar (and height of a horizontal one).
	static constexpr float kScrollBarSize = 14.0f;

	struct ButtonState {
		bool pressed = false;
		bool enabled = true;
		bool isDefault = false;
		bool focused = false;
	};

	// One-pixel lines of `color`, drawn as filled rectangles so they do not
	// depend on how the renderer rounds pen positions.
	static void HLine(BView* view, float left, float right, float y, rgb_color color);
	static void VLine(BView* view, float x, float top, float bottom, rgb_color color);
	static void Fill(BView* view, BRect rect, rgb_color color);
	// Top and left edges in `topLeft`, bottom and right edges in
	// `bottomRight`: raised when topLeft is the lighter one.
	static void Bevel(BView* view, BRect rect, rgb_color topLeft, rgb_color bottomRight);

	// The baseline that centres one line of the view's font vertically in
	// `rect`.
	static float CenteredBaseline(BView* view, BRect rect);

	// A push button filling `frame` with its label centred. A default button
	// gets an extra dark outline inside the same frame.
	static void DrawButton(BView* view, BRect frame, const char* label, const ButtonState& state);

	// A check box: the 13-pixel box at the left of `frame`, vertically
	// centred, and the label after it. Returns the rectangle of the box.
	static BRect DrawCheckBox(BView* view, BRect frame, const char* label, bool checked,
		bool pressed, bool enabled, bool focused);

	// The sunken frame of a text field; returns the area inside it where the
	// text goes (filled with the field background).
	static BRect DrawTextFieldFrame(BView* view, BRect frame, bool enabled, bool focused);

	// The frame of a box: none, a one-pixel line, or the etched two-tone
	// frame. With a label the top edge is broken by the label text.
	static void DrawBoxBorder(BView* view, BRect frame, border_style border, const char* label);
	// The space a border takes on each side.
	static float BorderSize(border_style border);

	enum ArrowDirection { kArrowUp, kArrowDown, kArrowLeft, kArrowRight };
	static void DrawScrollBarTrack(BView* view, BRect track, bool enabled);
	static void DrawScrollArrow(BView* view, BRect rect, ArrowDirection direction, bool pressed,
		bool enabled);
	static void DrawScrollThumb(BView* view, BRect rect, orientation posture);

	// Menus: the background of the whole menu with its raised outline, an
	// item's background (highlighted or not), a separator line across
	// `rect`, and the radio/check mark in the item's left margin.
	// A row of a list: the selection colour when selected, else the field
	// background.
	static void DrawListRowBackground(BView* view, BRect frame, bool selected);
	// A column title in the header of a column list, with the line that
	// divides it from the next column.
	static void DrawColumnHeader(BView* view, BRect frame, const char* title);

	static void DrawMenuBackground(BView* view, BRect bounds);
	static void DrawMenuItemBackground(BView* view, BRect frame, bool highlighted);
	static void DrawMenuSeparator(BView* view, BRect frame);
	static void DrawMenuMark(BView* view, BRect margin, bool highlighted);

	// A blue underline under the label of a focused button or check box.
	static void DrawFocusUnderline(BView* view, float left, float right, float baseline);

	// The 32×32 B_CMAP8 icon of an alert kind (1 info, 2 idea, 3 warning, 4
	// stop, as alert_type numbers them); NULL for any other kind. Built with
	// the system colour map on first use and kept for the process.
	static const BBitmap* AlertIcon(int32 kind);

private:
	static void DrawTriangle(BView* view, BRect rect, ArrowDirection direction, rgb_color color);
};

}  // namespace platform
