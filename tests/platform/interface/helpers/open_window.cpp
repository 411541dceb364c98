// Opens one window on whatever display the environment selects and exits;
// how a program without a display fails is what its caller looks at.
#include <Window.h>

int main()
{
	BWindow* window = new BWindow(BRect(10, 10, 50, 50), "Lonely", B_TITLED_WINDOW, 0);
	window->Lock();
	window->Quit();
	return 0;
}
