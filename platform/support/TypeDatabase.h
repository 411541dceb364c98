// The per-user type and application database, shared by the roster (app kit:
// applications register their signature, executable and resources) and the
// storage kit (BMimeType: type icons, preferred applications, icons an
// application declares for document types).
//
// Layout, under $XDG_DATA_HOME (else ~/.local/share):
//   huemark-platform/types/<supertype>/<subtype>/<property>
// one regular file per property holding its raw bytes. A type string is
// lowercased and must be a valid MIME type (no "..", no '/' beyond the one
// separator, printable ASCII), so a type can never name a path outside the
// database. Writes go to a temporary file and are renamed into place, so a
// reader in another process sees the old or the new value, never a mix.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

namespace platform {

class TypeDatabase {
public:
	// Property names used across kits.
	static constexpr const char* kAppPath = "app_path";          // executable of an application signature
	static constexpr const char* kAppFlags = "app_flags";        // int32, launch flags
	static constexpr const char* kPreferredApp = "preferred_app";  // signature for B_OPEN
	static constexpr const char* kLargeIcon = "icon_large";      // 1024 bytes B_CMAP8
	static constexpr const char* kMiniIcon = "icon_mini";        // 256 bytes B_CMAP8
	static constexpr const char* kSupportedTypes = "supported_types";  // NUL-separated
	// An application's icons for documents of another type:
	// "icon_for_large:<type with '/' as '|'>", "icon_for_mini:<...>".
	static std::string IconForTypeProperty(const char* type, bool large);

	// The database root; B_ENTRY_NOT_FOUND when there is no home to put it in.
	static status_t Root(std::string* path);
	static bool IsValidType(const char* type);

	static status_t Read(const char* type, const char* property, std::vector<uint8>* value);
	static status_t Write(const char* type, const char* property, const void* data, size_t size);
	static status_t Remove(const char* type, const char* property);
	// How many writes and removals this process has made (counted before
	// each is made), so a caller that remembers answers derived from the
	// database can tell when to forget them.
	static uint64 ChangeCount();

	// While one lives, Read answers each property from memory after its
	// first read, a property that does not exist included, so a labelling
	// run asks the disk once per property instead of once per file. Writes
	// and removals made through this class update what is remembered;
	// another process's changes are seen by the next run. Scopes nest; the
	// memory goes with the last one.
	//
	// Threads: any thread; one mutex guards the remembered values.
	class ReadCache {
	public:
		ReadCache();
		~ReadCache();
		ReadCache(const ReadCache&) = delete;
		ReadCache& operator=(const ReadCache&) = delete;
	};
};

}  // namespace platform
