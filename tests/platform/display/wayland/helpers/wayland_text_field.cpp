// A window with one text field for the clipboard tests, titled "Field": the
// field holds the first argument, has the focus, and fills the window. Prints
// "ready" once the window is shown, then "text T" each time the text changes
// and "selection S E" each time a click or a key changes the selection;
// ends when the window is closed.
#include <cstdio>
#include <string>

#include <DisplayTesting.h>
#include <OS.h>
#include <TextControl.h>
#include <Window.h>

namespace {

class ReportingField : public BTextControl {
public:
	ReportingField(BRect frame, const char* text)
		: BTextControl(frame, "field", NULL, text, NULL, B_FOLLOW_ALL_SIDES), fLast(text)
	{
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		BTextControl::KeyDown(bytes, numBytes);
		Report();
	}

	void MouseDown(BPoint where) override
	{
		BTextControl::MouseDown(where);
		Report();
	}

	void MouseUp(BPoint where) override
	{
		BTextControl::MouseUp(where);
		Report();
	}

private:
	void Report()
	{
		int32 start, end;
		GetSelection(&start, &end);
		if (Text() != fLast) {
			fLast = Text();
			printf("text %s\n", fLast.c_str());
		}
		if (start != fStart || end != fEnd) {
			fStart = start;
			fEnd = end;
			printf("selection %d %d\n", (int)start, (int)end);
		}
		fflush(stdout);
	}

	std::string fLast;
	int32 fStart = -1;
	int32 fEnd = -1;
};

}  // namespace

int main(int argc, char** argv)
{
	BWindow* window = new BWindow(BRect(0, 0, 399, 39), "Field", B_TITLED_WINDOW, B_NOT_RESIZABLE);
	ReportingField* field = new ReportingField(window->Bounds(), argc > 1 ? argv[1] : "");
	window->AddChild(field);
	field->MakeFocus(true);
	window->Show();
	thread_id thread = window->Thread();
	if (platform::testing::find_window("Field", 10000000) == NULL)
		return 3;
	printf("ready\n");
	fflush(stdout);
	status_t result;
	wait_for_thread(thread, &result);
	return 0;
}
