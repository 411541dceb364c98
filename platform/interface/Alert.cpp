// Alerts: the layout of icon, wrapped text and buttons, and the two ways of
// waiting for the answer.
#include "Alert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Button.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <Utf8.h>
#include <Screen.h>
#include <StylePainter.h>
#include <Utf8.h>
#include <View.h>

using platform::StylePainter;

namespace platform {

// Where a blocked Go() waits for its answer. It lives on the caller's
// stack; the alert fills it in under fLock and lets go of it before the
// notification, so the caller may return at once.
struct AlertResult {
	std::mutex lock;
	std::condition_variable condition;
	bool done = false;
	int32 index = -1;
};

// The alert's content: the grey stripe with the icon, the text lines and,
// as children, the buttons.
class AlertView : public BView {
public:
	AlertView(BRect frame, const BBitmap* icon)
		:
		BView(frame, "_alert_view_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
		fIcon(icon)
	{
		SetViewColor(StylePainter::kPanel);
		SetLowColor(StylePainter::kPanel);
	}

	void Draw(BRect updateRect) override
	{
		if (fIcon != NULL) {
			BRect stripe = Bounds();
			stripe.right = kStripeWidth - 1;
			StylePainter::Fill(this, stripe, kStripeColor);
			SetDrawingMode(B_OP_OVER);
			DrawBitmap(fIcon, BPoint(kIconLeft, kIconTop));
			SetDrawingMode(B_OP_COPY);
		}
		SetHighColor(StylePainter::kText);
		SetLowColor(StylePainter::kPanel);
		for (size_t i = 0; i < fLines.size(); i++)
			DrawString(fLines[i].c_str(), BPoint(fTextLeft, fFirstBaseline + i * fLineHeight));
	}

	static constexpr float kStripeWidth = 30;
	static constexpr float kIconLeft = 18;
	static constexpr float kIconTop = 10;
	static constexpr rgb_color kStripeColor = {192, 192, 192, 255};

	const BBitmap* fIcon;
	std::string fText;
	std::vector<std::string> fLines;
	float fTextLeft = 10;
	float fFirstBaseline = 20;
	float fLineHeight = 15;
};

}  // namespace platform

namespace {

enum : uint32 { kMsgAlertButton = '_ALB' };

constexpr float kMargin = 10;
constexpr float kButtonSpacing = 8;
constexpr float kButtonHeight = 23;		// frame Height(): 24 pixels
constexpr float kUsualButtonWidth = 75;
constexpr float kLabelPadding = 20;

// The next place a line may be cut inside a word: after a whole grapheme.
int32 utf8_next(const std::string& s, int32 i)
{
	return platform::next_grapheme(s.data(), (int32)s.size(), i);
}

// Greedy word wrap of one paragraph to `width` pixels; a word wider than a
// line is cut between characters.
void wrap_paragraph(const BView* view, const std::string& paragraph, float width,
	std::vector<std::string>* lines)
{
	std::string line;
	size_t pos = 0;
	if (paragraph.empty()) {
		lines->push_back("");
		return;
	}
	while (pos < paragraph.size()) {
		size_t space = paragraph.find(' ', pos);
		std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos
																			: space - pos);
		pos = space == std::string::npos ? paragraph.size() : space + 1;
		std::string candidate = line.empty() ? word : line + " " + word;
		if (view->StringWidth(candidate.c_str()) <= width) {
			line = candidate;
			continue;
		}
		if (!line.empty()) {
			lines->push_back(line);
			line.clear();
		}
		while (view->StringWidth(word.c_str()) > width) {
			int32 cut = 0;
			for (int32 next = utf8_next(word, 0); next <= (int32)word.size();
				 next = utf8_next(word, next)) {
				if (view->StringWidth(word.c_str(), next) > width)
					break;
				cut = next;
				if (next == (int32)word.size())
					break;
			}
			if (cut == 0)
				cut = utf8_next(word, 0);
			lines->push_back(word.substr(0, cut));
			word.erase(0, cut);
		}
		line = word;
	}
	lines->push_back(line);
}

std::vector<std::string> wrap_text(const BView* view, const char* text, float width)
{
	std::vector<std::string> lines;
	std::string all = text != NULL ? text : "";
	size_t start = 0;
	while (start <= all.size()) {
		size_t end = all.find('\n', start);
		if (end == std::string::npos)
			end = all.size();
		wrap_paragraph(view, all.substr(start, end - start), width, &lines);
		start = end + 1;
	}
	// Blank lines at the very end only add empty space.
	while (!lines.empty() && lines.back().empty())
		lines.pop_back();
	return lines;
}

}  // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width widthStyle, alert_type type)
	:
	BWindow(BRect(100, 100, 420, 200), title != NULL ? title : "", B_MODAL_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
	fView(NULL),
	fButtons{NULL, NULL, NULL},
	fShortcuts{0, 0, 0},
	fButtonCount(0),
	fType(type),
	fInvoker(NULL),
	fResult(NULL),
	fPressed(false)
{
	const char* labels[3] = {button0, button1, button2};
	for (int32 i = 0; i < 3 && labels[i] != NULL; i++)
		fButtonCount = i + 1;

	const BBitmap* icon = StylePainter::AlertIcon((int32)type);
	fView = new platform::AlertView(Bounds(), icon);
	fView->SetName("_alert_view_");
	fView->fText = text != NULL ? text : "";
	AddChild(fView);

	// Buttons: widths first, since they can widen the alert.
	float widths[3] = {0, 0, 0};
	float widest = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		widths[i] = std::ceil(fView->StringWidth(labels[i])) + kLabelPadding;
		widest = std::max(widest, widths[i]);
	}
	for (int32 i = 0; i < fButtonCount; i++) {
		if (widthStyle == B_WIDTH_FROM_WIDEST)
			widths[i] = std::max(widest, kUsualButtonWidth);
		else if (widthStyle == B_WIDTH_AS_USUAL)
			widths[i] = std::max(widths[i], kUsualButtonWidth);
	}
	float buttonsWidth = 0;
	for (int32 i = 0; i < fButtonCount; i++)
		buttonsWidth += widths[i] + (i > 0 ? kButtonSpacing : 0);

	float textLeft = icon != NULL ? platform::AlertView::kStripeWidth + 32 : kMargin;
	size_t textLength = text != NULL ? strlen(text) : 0;
	float width = textLength > 600 ? 460 : 330;
	width = std::max(width, buttonsWidth + 2 * kMargin + (icon != NULL ? 20 : 0));

	font_height fh;
	fView->GetFontHeight(&fh);
	float lineHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading) + 1;
	fView->fLines = wrap_text(fView, text, width - textLeft - kMargin);
	fView->fTextLeft = textLeft;
	fView->fLineHeight = lineHeight;
	fView->fFirstBaseline = kMargin + 2 + std::ceil(fh.ascent);
	float textBottom = kMargin + 2 + lineHeight * fView->fLines.size();
	float contentBottom = std::max(textBottom,
		icon != NULL ? platform::AlertView::kIconTop + 32 : 0.0f);
	float height = contentBottom + 12 + kButtonHeight + kMargin;

	BScreen screen;
	BRect screenFrame = screen.Frame();
	float left = std::floor(screenFrame.left + (screenFrame.Width() - width) / 2);
	float top = std::floor(screenFrame.top + (screenFrame.Height() - height) / 4);
	MoveTo(left, std::max(top, screenFrame.top + 30));
	ResizeTo(width, height);
	fView->ResizeTo(width, height);

	// The last button is the default one and sits at the right.
	float right = width - kMargin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		BRect frame(right - widths[i], height - kMargin - kButtonHeight, right, height - kMargin);
		BMessage* message = new BMessage(kMsgAlertButton);
		message->AddInt32("which", i);
		fButtons[i] = new BButton(frame, labels[i], labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fView->AddChild(fButtons[i]);
		right = frame.left - kButtonSpacing;
	}
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeDefault(true);
	if (fButtonCount > 1)
		fShortcuts[0] = B_ESCAPE;
}

BAlert::~BAlert()
{
	delete fInvoker;
}

const char* BAlert::Text() const
{
	return fView->fText.c_str();
}

BButton* BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return NULL;
	return fButtons[index];
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fButtonCount)
		fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return 0;
	return fShortcuts[index];
}

int32 BAlert::Go()
{
	platform::AlertResult result;
	fResult = &result;
	// A window that waits on its own thread keeps drawing what becomes
	// invalid meanwhile (it holds its own lock, so this is safe).
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
	Show();
	// From here on the alert belongs to its own thread; `this` may be gone
	// as soon as the result is in.
	std::unique_lock<std::mutex> lock(result.lock);
	while (!result.done) {
		if (caller == NULL) {
			result.condition.wait(lock);
			continue;
		}
		result.condition.wait_for(lock, std::chrono::milliseconds(50));
		if (!result.done) {
			lock.unlock();
			caller->UpdateIfNeeded();
			lock.lock();
		}
	}
	return result.index;
}

status_t BAlert::Go(BInvoker* invoker)
{
	fInvoker = invoker;
	Show();
	return B_OK;
}

void BAlert::Press(int32 index)
{
	if (fPressed)
		return;
	fPressed = true;
	if (fInvoker != NULL && index >= 0) {
		BMessage* message = fInvoker->Message();
		if (message != NULL) {
			BMessage copy(*message);
			copy.RemoveName("which");
			copy.AddInt32("which", index);
			fInvoker->Invoke(&copy);
		}
	}
	platform::AlertResult* result = fResult;
	fResult = NULL;
	// Quitting on our own thread ends the loop once this message is done;
	// the window then deletes itself.
	Quit();
	if (result != NULL) {
		std::lock_guard<std::mutex> lock(result->lock);
		result->index = index;
		result->done = true;
		result->condition.notify_all();
	}
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kMsgAlertButton) {
		int32 which = -1;
		if (message->FindInt32("which", &which) == B_OK && which >= 0 && which < fButtonCount)
			Press(which);
		return;
	}
	BWindow::MessageReceived(message);
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && !fPressed) {
		const char* bytes = NULL;
		if (message->FindString("bytes", &bytes) == B_OK && bytes != NULL && bytes[0] != '\0'
			&& bytes[1] == '\0') {
			for (int32 i = 0; i < fButtonCount; i++) {
				if (fShortcuts[i] != 0 && fShortcuts[i] == bytes[0]) {
					Press(i);
					return;
				}
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

bool BAlert::QuitRequested()
{
	// Closed without a button: a blocked Go() answers -1.
	if (!fPressed) {
		fPressed = true;
		platform::AlertResult* result = fResult;
		fResult = NULL;
		if (result != NULL) {
			std::lock_guard<std::mutex> lock(result->lock);
			result->done = true;
			result->condition.notify_all();
		}
	}
	return true;
}
