// BStringView: one line of text that the user cannot edit.
#pragma once

#include <string>

#include <View.h>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	// Copies the text and redraws; NULL clears it.
	void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlignment; }

	void Draw(BRect updateRect) override;
	void AttachedToWindow() override;

private:
	std::string fText;
	alignment fAlignment;
};
