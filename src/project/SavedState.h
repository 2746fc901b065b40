#pragma once
// What each project file holds, as this window last read or wrote it, and from that whether the
// project counts as saved: exactly when the file the window is bound to holds the undo step shown and
// the music shown. This is the one record the saved mark follows from. The events that change what a
// file holds or what is known of it (a start, New, an open, a restore, a save landing or failing, the
// file found changed on disk) change the record; the mark is then derived again (holds). Nothing sets
// the mark itself, so no order of events can leave it saying "saved" over a file that lacks the work.
//
// A file is known by its path, the untitled project by the empty path: its "file" is the new
// project's show as it was set up. For each file the record keeps
// - its stamp as this window left it (FileStamp), none when not known;
// - the undo step it holds, as HistoryEntry::content; 0 when not known;
// - its music: the music change it was set up with (the music then loaded is what the file holds), or
//   what a save packed (MusicIdentity).
// Files the window is not bound to keep their records too: a Save As that fails binds the window back
// to its earlier file, whose record must then tell what a save that landed there meanwhile wrote.
//
// A plain object owned by the project tree; main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "project/FileStamp.h"
#include "project/MusicIdentity.h"

namespace bw {

class SavedState {
public:
    // What the window shows now.
    struct Shown {
        uint64_t content = 0;                // HistoryEntry::content of the undo step shown
        uint64_t musicChange = 0;            // ProjectMusic::musicChanges of the music shown
        std::optional<MusicIdentity> music;  // what that music holds; none while not known
    };

    // The file (empty: the untitled project) holds what the window shows now: a start, New or open of
    // it has just set the project up. Its stamp is the file's as it was read.
    void setUp(const std::filesystem::path& file, const std::optional<FileStamp>& stamp, const Shown& shown);
    // What the file holds is not known, though its stamp may be: work restored from an autosave, an
    // open that failed after the project was emptied.
    void forget(const std::filesystem::path& file, const std::optional<FileStamp>& stamp);
    // Another program or copy changed the file: what it holds is not known. The stamp stays, so that
    // the change is still seen at the next save.
    void changedOnDisk(const std::filesystem::path& file);
    // A save of the project put its archive in place of the file, which now holds the step and music
    // the save wrote (content 0: the save wrote no recorded step), with the stamp. `ticket` orders the
    // saves by the time they were asked for: a save older than the one that last landed on the file
    // changes nothing.
    void landed(const std::filesystem::path& file, const std::optional<FileStamp>& stamp, uint64_t content,
                const MusicIdentity& music, uint64_t ticket);
    // The file is on disk with this stamp (none: missing, or not a file). Unless that is how this window
    // left it, what it holds is no longer known: a failed save keeps the record only while the file is
    // as this window last read or wrote it. True when that made what it holds unknown.
    bool verify(const std::filesystem::path& file, const std::optional<FileStamp>& onDisk);

    // What the music of the change holds has become known: a file set up with that music holds it,
    // so that the same music loaded again counts as the file's.
    void learnMusic(uint64_t musicChange, const MusicIdentity& music);

    // The file's stamp as this window last read or wrote it; none when not known.
    std::optional<FileStamp> stamp(const std::filesystem::path& file) const;
    // The derivation: the file holds the step and the music the window shows.
    bool holds(const std::filesystem::path& file, const Shown& shown) const;

private:
    struct Record {
        std::optional<FileStamp> stamp;
        uint64_t content = 0;
        std::optional<uint64_t> musicChange;  // none: not set up from the music shown then
        std::optional<MusicIdentity> music;   // none: not known
        uint64_t ticket = 0;                  // the save that wrote it; 0 when it was read
    };

    std::map<std::filesystem::path, Record> files_;
};

}  // namespace bw
