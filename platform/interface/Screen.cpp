// The main screen: its frame from the display, colours from the system map.
#include <Screen.h>

#include <ColorMap.h>

#include "Display.h"

BScreen::BScreen(screen_id id)
	: fValid(id.id == B_MAIN_SCREEN_ID.id)
{
}

BScreen::BScreen(BWindow* window)
	: fValid(true)
{
}

BRect BScreen::Frame() const
{
	if (!fValid)
		return BRect();
	return platform::Display::Get()->ScreenFrame();
}

uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha) const
{
	return platform::ColorMap::Instance().IndexForColor(red, green, blue);
}

bool BScreen::DisplayAvailable(std::string* why)
{
	return platform::Display::TryGet(why) != NULL;
}

uint8 BScreen::IndexForColor(rgb_color color) const
{
	return platform::ColorMap::Instance().IndexForColor(color);
}

rgb_color BScreen::ColorForIndex(uint8 index) const
{
	return platform::ColorMap::Instance().ColorForIndex(index);
}

status_t BScreen::GetPointer(BPoint* where, uint32* buttons) const
{
	uint32 held = 0;
	status_t status = platform::Display::Get()->GetPointer(where, &held);
	if (buttons != NULL)
		*buttons = held;
	return status;
}

float BScreen::Scale() const
{
	return platform::Display::Get()->Scale();
}
