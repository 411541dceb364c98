// BMimeType: a file type or application signature and what the per-user
// type database (platform::TypeDatabase) keeps for it: icons, the preferred
// application, and the icons an application declares for document types.
#pragma once

#include <string>

#include <Mime.h>

class BBitmap;

class BMimeType {
public:
	BMimeType();
	BMimeType(const char* type);
	BMimeType(const BMimeType& other);
	BMimeType& operator=(const BMimeType& other);
	~BMimeType();

	// B_BAD_VALUE for a string that is no valid type ("super" or
	// "super/sub", printable, no separators beyond the one slash).
	status_t SetTo(const char* type);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	const char* Type() const { return fStatus == B_OK ? fType.c_str() : nullptr; }
	bool IsValid() const { return fStatus == B_OK; }
	static bool IsValid(const char* type);
	bool IsSupertypeOnly() const;
	// B_BAD_VALUE for a supertype, which has none.
	status_t GetSupertype(BMimeType* supertype) const;

	// Icons: B_CMAP8 bitmaps of exactly 32×32 or 16×16. B_ENTRY_NOT_FOUND
	// when the database has none; passing NULL to a setter removes it.
	status_t GetIcon(BBitmap* icon, icon_size size) const;
	status_t SetIcon(const BBitmap* icon, icon_size size);
	// `signature` holds B_MIME_TYPE_LENGTH bytes.
	status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
	status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);
	// This type taken as an application signature: its icon for documents
	// of `type`.
	status_t GetIconForType(const char* type, BBitmap* icon, icon_size size) const;
	status_t SetIconForType(const char* type, const BBitmap* icon, icon_size size);

	// A type is installed once anything is stored for it.
	bool IsInstalled() const;
	status_t Install();
	status_t Delete();

	bool operator==(const BMimeType& other) const;
	bool operator==(const char* type) const;

private:
	std::string fType;
	status_t fStatus;
};
