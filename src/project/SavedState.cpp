/*
 * Keeps one record per file path in files_, holding what the file holds and its stamp. The
 * mutators replace or clear a record, and holds reads it back to derive the saved mark. Every
 * method asserts it runs on the main thread.
 */
#include "project/SavedState.h"

#include "kit/ThreadCheck.h"

namespace bw {

namespace fs = std::filesystem;

void SavedState::setUp(const fs::path& file, const std::optional<FileStamp>& stamp, const Shown& shown) {
    BW_ASSERT_MAIN_THREAD();
    files_[file] = Record{stamp, shown.content, shown.musicChange, shown.music, 0};
}

void SavedState::forget(const fs::path& file, const std::optional<FileStamp>& stamp) {
    BW_ASSERT_MAIN_THREAD();
    files_[file] = Record{stamp, 0, std::nullopt, std::nullopt, 0};
}

void SavedState::changedOnDisk(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    Record& record = files_[file];
    record.content = 0;
    record.musicChange.reset();
    record.music.reset();
}

void SavedState::landed(const fs::path& file, const std::optional<FileStamp>& stamp, uint64_t content,
                        const MusicIdentity& music, uint64_t ticket) {
    BW_ASSERT_MAIN_THREAD();
    Record& record = files_[file];
    // Only a strictly older ticket is refused: with ticket 5 recorded, a landing with 3 returns
    // and one with 5 rewrites the record; a record just created by the lookup has ticket 0.
    if (record.ticket > ticket) return;
    record = Record{stamp, content, std::nullopt, music, ticket};
}

bool SavedState::verify(const fs::path& file, const std::optional<FileStamp>& onDisk) {
    BW_ASSERT_MAIN_THREAD();
    const auto found = files_.find(file);
    if (found == files_.end() || found->second.stamp == onDisk) return false;
    // Read before changedOnDisk zeroes the content; a record already unknown reports false.
    const bool known = found->second.content != 0;
    changedOnDisk(file);
    return known;
}

void SavedState::learnMusic(uint64_t musicChange, const MusicIdentity& music) {
    BW_ASSERT_MAIN_THREAD();
    for (auto& [file, record] : files_)
        if (record.musicChange == musicChange && !record.music) record.music = music;
}

std::optional<FileStamp> SavedState::stamp(const fs::path& file) const {
    BW_ASSERT_MAIN_THREAD();
    const auto found = files_.find(file);
    return found == files_.end() ? std::nullopt : found->second.stamp;
}

bool SavedState::holds(const fs::path& file, const Shown& shown) const {
    BW_ASSERT_MAIN_THREAD();
    const auto found = files_.find(file);
    if (found == files_.end()) return false;
    const Record& record = found->second;
    // Content 0 means unknown, so it never matches, even when the window shows 0.
    if (record.content == 0 || record.content != shown.content) return false;
    // The music set up with the file is what it holds as long as it has not been changed since;
    // otherwise what the music holds must be what the file holds.
    if (record.musicChange == shown.musicChange) return true;
    // A record with no music change never equals one, so it falls to comparing identities.
    return record.music && shown.music && *record.music == *shown.music;
}

}  // namespace bw
