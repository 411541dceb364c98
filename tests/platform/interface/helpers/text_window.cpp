// A window with one text field on the X display, for the clipboard tests:
//   text_window TEXT
// The field (window frame (100, 100, 499, 159), field (10, 10, 390, 40))
// starts with TEXT and the focus. The program prints "ready" once shown,
// then "text CONTENT" whenever the field's text changed after a key or a
// click. It ends when killed or after 60 seconds.
#include <cstdio>
#include <string>

#include <OS.h>
#include <TextControl.h>
#include <Window.h>

namespace {

class ProbeField : public BTextControl {
public:
	explicit ProbeField(const char* text)
		: BTextControl(BRect(10, 10, 390, 40), "field", NULL, text, NULL),
		  fShown(text)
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

private:
	void Report()
	{
		if (fShown == Text())
			return;
		fShown = Text();
		printf("text %s\n", Text());
		fflush(stdout);
	}
	std::string fShown;
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	BWindow* window = new BWindow(BRect(100, 100, 499, 159), "Text probe", B_TITLED_WINDOW, 0);
	ProbeField* field = new ProbeField(argv[1]);
	window->AddChild(field);
	field->MakeFocus(true);
	window->Show();
	printf("ready\n");
	fflush(stdout);
	snooze(60000000);
	return 0;
}
