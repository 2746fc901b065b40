#pragma once
// What the project files need of the show's music: to load a project's music file, to know whether
// music is still being read (a project whose music is loading is not empty), which file to save and
// what it holds. The music player implements it; the project code knows nothing else of it.
//
// The project's music is the music a save packs: the very bytes that were read and played, kept from
// the load, so that a file another program deletes or rewrites afterwards changes nothing saved. It changes
// only in whole steps: a load of the user's that has been read as audio, a project's own music, a removal. A
// file that cannot be read as audio never takes the place of the music the project had.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "project/MusicIdentity.h"

namespace bw {

class ProjectMusic {
public:
    virtual ~ProjectMusic() = default;

    // The project's music as it stands, read at once, so that its parts belong together.
    struct Current {
        std::filesystem::path file;  // the music's file, whose name the archive keeps; empty without music
        // Counts the changes of the project's music: loads that took, openMusic, keepMusicFile and
        // removals. A load of the same file again counts too, since another program may have written
        // other sound into it meanwhile.
        uint64_t change = 0;
        // What the music of that change holds, from the very bytes it was read from; none until they
        // have been read (or when they could not be). Without music: MusicIdentity::none().
        std::optional<MusicIdentity> identity;
        // Counts the loads that installed music to play: each may have given a show without an end
        // the music's length.
        uint64_t installs = 0;
        // The bytes `identity` was taken from, which a save packs in place of the file; shared, never
        // changed. Empty while identity is.
        std::shared_ptr<const std::string> bytes;
    };

    // The user's music (the music row, a dropped file). It becomes the project's music once it has been
    // read as audio; a file that cannot be read so leaves the project's music as it was. With
    // rememberFolder its folder becomes the music folder.
    virtual void loadMusic(const std::filesystem::path& file, bool rememberFolder) = 0;
    // A project's own music, as a project reader found it: the project's music from now on, whatever
    // it holds (a save must keep what the project held), and played when this machine can play it.
    virtual void openMusic(const std::filesystem::path& file) = 0;
    // A project's own music already found unplayable here: the project's music without a load. The
    // music before it goes and nothing plays; saves keep the file.
    virtual void keepMusicFile(const std::filesystem::path& file) = 0;
    // True from loadMusic or openMusic until the music has been read.
    virtual bool isLoading() const = 0;
    // The show's music file while music is loaded or loading; empty without music.
    virtual std::filesystem::path musicPath() const = 0;
    virtual Current current() const = 0;
    // Waits until every load started so far has ended, so that what it leaves is the project's music.
    virtual void joinLoads() = 0;
    // The quit: every running load is given up (its read stops within a second), a user's file that has
    // not become the project's music is dropped and the music it set aside is back, and the threads are
    // joined. What it leaves is the project's music as it stood, which the quit decides from.
    virtual void abandonLoads() = 0;

    // The music file the project holds (Current::file).
    std::filesystem::path projectMusicFile() const { return current().file; }
    // Current::change.
    uint64_t musicChanges() const { return current().change; }
};

}  // namespace bw
