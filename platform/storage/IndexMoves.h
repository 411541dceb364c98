// Internal: keeping the paths index entries were written through in step
// with where their files are. Moves of single entries arrive through
// index_note_entry_moved (IndexHooks.h); this is the move of a whole volume,
// a disk mounted somewhere else than when its entries were written.
#pragma once

#include <SupportDefs.h>

#include "IndexRegistry.h"

namespace platform {

// Rewrites the entries of the volume's index database, when it has one, to
// where the volume is mounted now (its mount point, and which directory of
// the file system is mounted there), and records that place. Cheap when
// nothing moved: one read of the recorded place.
status_t index_follow_mount(const VolumeIndexFiles& files);

}  // namespace platform
