// One-line UTF-8 editing. Offsets are bytes; every step the caret takes goes
// over a whole grapheme (a character with its marks, an emoji sequence), so
// the text is never split inside what the user sees as one character.
#include "TextControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <Message.h>
#include <Utf8.h>
#include <StylePainter.h>
#include <Utf8.h>

#include "Display.h"
#include <Window.h>

using platform::Display;
using platform::StylePainter;

namespace {

// True when `bytes` is well-formed UTF-8 (the platform's rule, Utf8.h)
// without NUL or control characters, i.e. something a key press may insert.
bool insertable_utf8(const char* bytes, int32 length)
{
	if (length <= 0 || !platform::is_valid_utf8(bytes, (size_t)length))
		return false;
	const char* end = bytes + length;
	for (const char* p = bytes; p < end;) {
		uint32 code = platform::next_utf8(&p, end);
		if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
			return false;  // C0 and C1 controls, DEL
	}
	return true;
}

bool is_word_byte(const std::string& text, int32 offset)
{
	uint8 c = (uint8)text[offset];
	// Everything beyond ASCII counts as a letter: words in other scripts
	// then select as a whole.
	return c >= 0x80 || std::isalnum(c) || c == '_';
}

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fText(text != NULL ? text : ""),
	fDivider(0),
	fLabelAlignment(B_ALIGN_LEFT),
	fTextAlignment(B_ALIGN_LEFT),
	fAnchor(0),
	fCaret(0),
	fScrollX(0),
	fDragging(false)
{
	if (label != NULL && label[0] != '\0')
		fDivider = std::ceil(StringWidth(label)) + 8;
	fAnchor = fCaret = (int32)fText.size();
}

BTextControl::~BTextControl()
{
}

void BTextControl::SetText(const char* text)
{
	fText = text != NULL ? text : "";
	fAnchor = fCaret = (int32)fText.size();
	fScrollX = 0;
	ScrollToCaret();
	Invalidate();
}

void BTextControl::SetDivider(float divider)
{
	fDivider = std::max(0.0f, std::floor(divider));
	Invalidate();
}

void BTextControl::SetAlignment(alignment forLabel, alignment forText)
{
	fLabelAlignment = forLabel;
	fTextAlignment = forText;
	Invalidate();
}

void BTextControl::SetEnabled(bool enabled)
{
	BControl::SetEnabled(enabled);
	if (!enabled)
		fDragging = false;
}

void BTextControl::Select(int32 start, int32 end)
{
	int32 length = TextLength();
	start = std::clamp(start, (int32)0, length);
	end = std::clamp(end, (int32)0, length);
	// Snap both ends back onto the starts of what is drawn as one glyph.
	start = platform::utf8_unit_start(fText.data(), length, start);
	end = platform::utf8_unit_start(fText.data(), length, end);
	fAnchor = std::min(start, end);
	fCaret = std::max(start, end);
	ScrollToCaret();
	Invalidate();
}

void BTextControl::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = std::min(fAnchor, fCaret);
	if (end != NULL)
		*end = std::max(fAnchor, fCaret);
}

BRect BTextControl::FieldFrame() const
{
	BRect bounds = Bounds();
	bounds.left += fDivider;
	return bounds;
}

BRect BTextControl::TextRect() const
{
	// Inside the two-pixel frame, with one more pixel of air on each side.
	return FieldFrame().InsetByCopy(3, 2);
}

int32 BTextControl::PreviousOffset(int32 offset) const
{
	return platform::previous_grapheme(fText.c_str(), TextLength(), offset);
}

int32 BTextControl::NextOffset(int32 offset) const
{
	return platform::next_grapheme(fText.c_str(), TextLength(), offset);
}

float BTextControl::XAt(int32 offset) const
{
	BRect text = TextRect();
	float x = text.left - fScrollX;
	float total = StringWidth(fText.c_str());
	float room = text.Width() + 1;
	if (total < room) {
		if (fTextAlignment == B_ALIGN_RIGHT)
			x += room - total;
		else if (fTextAlignment == B_ALIGN_CENTER)
			x += std::floor((room - total) / 2);
	}
	return x + StringWidth(fText.c_str(), offset);
}

int32 BTextControl::OffsetAt(float x) const
{
	// The boundary nearest to x, stepping code point by code point.
	int32 best = 0;
	float bestDistance = std::fabs(XAt(0) - x);
	for (int32 offset = NextOffset(0); offset <= TextLength();) {
		float d = std::fabs(XAt(offset) - x);
		if (d < bestDistance) {
			best = offset;
			bestDistance = d;
		}
		if (offset == TextLength())
			break;
		offset = NextOffset(offset);
	}
	return best;
}

void BTextControl::ScrollToCaret()
{
	BRect text = TextRect();
	float room = std::max(1.0f, text.Width());
	float caret = StringWidth(fText.c_str(), fCaret);
	float total = StringWidth(fText.c_str());
	if (caret - fScrollX > room)
		fScrollX = caret - room;
	if (caret < fScrollX)
		fScrollX = caret;
	fScrollX = std::clamp(fScrollX, 0.0f, std::max(0.0f, total - room));
}

void BTextControl::MoveCaret(int32 offset, bool extend)
{
	fCaret = std::clamp(offset, (int32)0, TextLength());
	if (!extend)
		fAnchor = fCaret;
	ScrollToCaret();
	Invalidate();
}

void BTextControl::DeleteRange(int32 start, int32 end)
{
	if (end <= start)
		return;
	fText.erase(start, end - start);
	fAnchor = fCaret = start;
	ScrollToCaret();
	Invalidate();
}

void BTextControl::InsertText(const char* bytes, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	fText.replace(start, end - start, bytes, length);
	fAnchor = fCaret = start + length;
	ScrollToCaret();
	Invalidate();
}

void BTextControl::SelectWordAt(int32 offset)
{
	int32 length = TextLength();
	if (length == 0)
		return;
	int32 probe = std::min(offset, length - 1);
	probe = platform::utf8_unit_start(fText.data(), length, probe);
	bool word = is_word_byte(fText, probe);
	int32 start = probe, end = NextOffset(probe);
	while (start > 0) {
		int32 previous = PreviousOffset(start);
		if (is_word_byte(fText, previous) != word)
			break;
		start = previous;
	}
	while (end < length && is_word_byte(fText, end) == word)
		end = NextOffset(end);
	fAnchor = start;
	fCaret = end;
	ScrollToCaret();
	Invalidate();
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || numBytes <= 0) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	uint32 modifiers = CurrentModifiers();
	bool shift = (modifiers & B_SHIFT_KEY) != 0;
	bool control = (modifiers & B_CONTROL_KEY) != 0;
	int32 start, end;
	GetSelection(&start, &end);

	if (numBytes == 1) {
		char key = bytes[0];
		// Ctrl+A may come as the letter or, from some keyboards, as the
		// control character; the raw key tells the two apart from Home.
		if (control) {
			int32 raw = 0;
			if (Window() != NULL && Window()->CurrentMessage() != NULL)
				Window()->CurrentMessage()->FindInt32("raw_char", &raw);
			// The letter of the chord, whether it came as itself or as the
			// control character (Ctrl+C is 0x03).
			char letter = (char)std::tolower((unsigned char)key);
			if (key >= 1 && key <= 26 && std::isalpha(raw))
				letter = (char)std::tolower(raw);
			switch (letter) {
				case 'a':
					SelectAll();
					return;
				case 'c':
					if (start != end)
						OfferSelection(Display::kClipboard);
					return;
				case 'x':
					if (start != end) {
						OfferSelection(Display::kClipboard);
						DeleteRange(start, end);
					}
					return;
				case 'v':
					Paste(Display::kClipboard);
					return;
				default:
					break;
			}
		}
		switch (key) {
			case B_BACKSPACE:
				if (start != end)
					DeleteRange(start, end);
				else
					DeleteRange(PreviousOffset(fCaret), fCaret);
				return;
			case B_DELETE:
				if (start != end)
					DeleteRange(start, end);
				else
					DeleteRange(fCaret, NextOffset(fCaret));
				return;
			case B_LEFT_ARROW:
				if (start != end && !shift)
					MoveCaret(start, false);
				else
					MoveCaret(PreviousOffset(fCaret), shift);
				return;
			case B_RIGHT_ARROW:
				if (start != end && !shift)
					MoveCaret(end, false);
				else
					MoveCaret(NextOffset(fCaret), shift);
				return;
			case B_HOME:
				MoveCaret(0, shift);
				return;
			case B_END:
				MoveCaret(TextLength(), shift);
				return;
			case B_ENTER:
				if (Message() != NULL) {
					Invoke();
					return;
				}
				break;
			default:
				break;
		}
	}
	if (!control && insertable_utf8(bytes, numBytes)) {
		InsertText(bytes, numBytes);
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BTextControl::MakeFocus(bool focus)
{
	bool was = IsFocus();
	BControl::MakeFocus(focus);
	// Reaching the field from the keyboard selects its text, ready to be
	// typed over; a click places the caret instead (MouseDown).
	if (focus && !was && IsFocus() && !fDragging)
		SelectAll();
}

void BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	fDragging = true;
	if (!IsFocus())
		MakeFocus(true);
	int32 clicks = 1;
	uint32 modifiers = CurrentModifiers();
	if (Window() != NULL && Window()->CurrentMessage() != NULL)
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
	int32 offset = OffsetAt(where.x);
	int32 buttons = 0;
	if (Window() != NULL && Window()->CurrentMessage() != NULL)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
		// The middle button pastes the primary selection where it clicks.
		fDragging = false;
		MoveCaret(offset, false);
		Paste(Display::kPrimary);
		return;
	}
	if (clicks == 2) {
		SelectWordAt(offset);
		fDragging = false;
		OfferSelection(Display::kPrimary);
		return;
	}
	if (clicks >= 3) {
		SelectAll();
		fDragging = false;
		OfferSelection(Display::kPrimary);
		return;
	}
	MoveCaret(offset, (modifiers & B_SHIFT_KEY) != 0);
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fDragging)
		MoveCaret(OffsetAt(where.x), true);
}

void BTextControl::MouseUp(BPoint where)
{
	if (fDragging && fAnchor != fCaret)
		OfferSelection(Display::kPrimary);
	fDragging = false;
}

void BTextControl::OfferSelection(int32 which)
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end)
		return;
	Display* display = Display::Current();
	if (display != NULL)
		display->SetSelectionText((Display::Selection)which, fText.substr(start, end - start));
}

void BTextControl::Paste(int32 which)
{
	Display* display = Display::Current();
	std::string text;
	if (display == NULL || display->GetSelectionText((Display::Selection)which, &text) != B_OK || text.empty())
		return;
	// One line: line breaks and tabs become spaces, other control
	// characters go; what is left must be whole UTF-8.
	std::string line;
	for (char c : text) {
		if (c == '\n' || c == '\r' || c == '\t')
			line += ' ';
		else if ((uint8)c >= 0x20 && c != 0x7f)
			line += c;
	}
	if (!line.empty() && insertable_utf8(line.data(), (int32)line.size()))
		InsertText(line.data(), (int32)line.size());
}

void BTextControl::FrameResized(float width, float height)
{
	ScrollToCaret();
	Invalidate();
	BControl::FrameResized(width, height);
}

void BTextControl::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	bool focused = IsFocus() && IsEnabled();

	const char* label = Label();
	if (label != NULL && label[0] != '\0' && fDivider > 0) {
		float x = bounds.left;
		float width = StringWidth(label);
		if (fLabelAlignment == B_ALIGN_RIGHT)
			x = bounds.left + fDivider - 4 - width;
		else if (fLabelAlignment == B_ALIGN_CENTER)
			x = std::floor(bounds.left + (fDivider - width) / 2);
		SetHighColor(IsEnabled() ? StylePainter::kText : StylePainter::kDisabledText);
		DrawString(label, BPoint(x, StylePainter::CenteredBaseline(this, bounds)));
	}

	BRect text = StylePainter::DrawTextFieldFrame(this, FieldFrame(), IsEnabled(), focused);
	BRect area = TextRect();
	int32 selStart, selEnd;
	GetSelection(&selStart, &selEnd);

	if (focused && selStart != selEnd) {
		BRect selection(std::max(XAt(selStart), area.left), text.top,
			std::min(XAt(selEnd) - 1, area.right), text.bottom);
		StylePainter::Fill(this, selection, StylePainter::kSelection);
	}

	// Only whole characters inside the text area are drawn, since views
	// clip to their bounds and not to the field inside them.
	int32 first = 0;
	while (first < TextLength() && XAt(first) < area.left - 0.5f)
		first = NextOffset(first);
	int32 last = first;
	while (last < TextLength() && XAt(NextOffset(last)) <= area.right + 1.5f)
		last = NextOffset(last);
	if (last > first) {
		SetLowColor(IsEnabled() ? StylePainter::kFieldBackground : StylePainter::kPanel);
		SetHighColor(IsEnabled() ? StylePainter::kText : StylePainter::kDisabledText);
		SetDrawingMode(B_OP_OVER);
		DrawString(fText.c_str() + first, last - first,
			BPoint(XAt(first), StylePainter::CenteredBaseline(this, text)));
		SetDrawingMode(B_OP_COPY);
	}

	if (focused && selStart == selEnd) {
		float x = std::floor(XAt(fCaret));
		if (x >= area.left - 1 && x <= area.right + 1)
			StylePainter::VLine(this, x, text.top + 1, text.bottom - 1, StylePainter::kText);
	}
}
