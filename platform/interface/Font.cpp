// The system fonts and BFont's measures, answered by the FontEngine.
#include <Font.h>

#include <cstring>

#include "FontEngine.h"

// Sizes are pixels (points at 72 dpi). 12 keeps the fixed frames of the
// programs (20-unit rows) readable with the DejaVu faces fontconfig offers.
struct FontInit {
	static const BFont plain;
	static const BFont bold;
	static const BFont fixed;
};
const BFont FontInit::plain(B_PLAIN_FACE_KIND, 12);
const BFont FontInit::bold(B_BOLD_FACE_KIND, 12);
const BFont FontInit::fixed(B_FIXED_FACE_KIND, 12);

const BFont* be_plain_font = &FontInit::plain;
const BFont* be_bold_font = &FontInit::bold;
const BFont* be_fixed_font = &FontInit::fixed;

BFont::BFont()
	: fKind(B_PLAIN_FACE_KIND), fSize(12)
{
}

float BFont::StringWidth(const char* string) const
{
	return string == NULL ? 0 : StringWidth(string, (int32)strlen(string));
}

float BFont::StringWidth(const char* string, int32 length) const
{
	return platform::FontEngine::Instance().StringWidth(fKind, fSize, string, length);
}

void BFont::GetHeight(font_height* height) const
{
	platform::FontEngine::Instance().GetHeight(fKind, fSize, height);
}
