// HuemarkIndexer: the "Make Labels Searchable" preferences.
#include "ML_app.h"

int main()
{
	ML_app* app = new ML_app();
	app->Run();
	delete app;
	return 0;
}
