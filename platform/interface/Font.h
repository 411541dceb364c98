// BFont: a face (plain or bold sans) at a size, with the measures views lay
// text out by. Glyphs come from FreeType through a shared cache; a font that
// fontconfig cannot find leaves measures estimated from the size and draws
// nothing, so a missing font never stops a program.
//
// Threads: a BFont is a small value; any thread may measure with it. The
// glyph cache behind it has its own lock.
#pragma once

#include <SupportDefs.h>

struct font_height {
	float ascent;
	float descent;
	float leading;
};

enum : uint32 {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_ALL = 0x000000ff,
};

enum font_face_kind : int32 {
	B_PLAIN_FACE_KIND = 0,
	B_BOLD_FACE_KIND = 1,
	B_FIXED_FACE_KIND = 2,
};

class BFont {
public:
	BFont();  // a copy of be_plain_font
	BFont(const BFont& other) = default;
	BFont& operator=(const BFont& other) = default;

	void SetSize(float size) { fSize = size < 1 ? 1 : size; }
	float Size() const { return fSize; }
	// Plain, bold or fixed-width sans.
	void SetFace(font_face_kind kind) { fKind = kind; }
	font_face_kind Face() const { return fKind; }

	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetHeight(font_height* height) const;

	bool operator==(const BFont& other) const { return fKind == other.fKind && fSize == other.fSize; }
	bool operator!=(const BFont& other) const { return !(*this == other); }

private:
	friend struct FontInit;
	BFont(font_face_kind kind, float size) : fKind(kind), fSize(size) {}

	font_face_kind fKind;
	float fSize;
};

// The system fonts; never NULL.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
