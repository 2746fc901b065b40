#pragma once
// Replacing a user's file without ever leaving it half written: the new content goes to a temporary
// file in the target's folder (".<name>.tmp<n>"), which is synced to the disk and then renamed over the
// target in one step, and the folder is synced after the rename. Until the rename the previous file is
// untouched, so a failed write (full disk, missing rights, a crash, a power cut) keeps it.
//
// The temporary file stays locked while it exists under its name; what a killed run leaves behind is
// found by that lock being free.
//
// Any thread; two callers must not replace the same target at the same time.

#include <filesystem>
#include <optional>
#include <string_view>

#include "project/FileStamp.h"

namespace bw {

// Raises the kit's FileError when the content cannot be written or put in place; the target then
// keeps its previous content and no temporary file is left behind.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);
// The same with the content of a finished file (copied, so the source stays). Returns the stamp of
// the file put in place, as it was when it took the target's name (none when its status could not be
// read).
std::optional<FileStamp> copyFileAtomically(const std::filesystem::path& source,
                                            const std::filesystem::path& target);

// Removes the temporary files of replacements of the target that no longer run (their writer was
// killed); those of a running save stay. Returns how many were removed. Never throws.
int removeAbandonedTemporaries(const std::filesystem::path& target);

}  // namespace bw
