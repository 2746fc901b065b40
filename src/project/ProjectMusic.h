#pragma once
// What the project files need of the show's music: to load a project's music file, to know whether
// music is still being read (a project whose music is loading is not empty) and which file to save. The music
// player implements it; the project code knows nothing else of it.
//
// Main thread only.

#include <cstdint>
#include <filesystem>

namespace bw {

class ProjectMusic {
public:
    virtual ~ProjectMusic() = default;

    // Makes the file the show's music; with rememberFolder its folder becomes the music folder.
    virtual void loadMusic(const std::filesystem::path& file, bool rememberFolder) = 0;
    // Makes the file the project's music without reading it, for one already found unplayable here:
    // the music before it goes, nothing plays, and saves keep the file (projectMusicFile).
    virtual void keepMusicFile(const std::filesystem::path& file) = 0;
    // True from loadMusic until the music has been read.
    virtual bool isLoading() const = 0;
    // The show's music file while music is loaded or loading; empty without music.
    virtual std::filesystem::path musicPath() const = 0;
    // The music file the project holds: the last file given to loadMusic that existed, whether or not
    // it can be played here (no sound output, a format this machine does not read), until the music is
    // removed. Saves keep it, so that opening and saving a project on such a machine keeps its music.
    virtual const std::filesystem::path& projectMusicFile() const = 0;
    // Counts the changes of the music: every loadMusic that takes a file, keepMusicFile and removal.
    // A load of the same file again counts too, since another program may have written other sound
    // into it meanwhile.
    virtual uint64_t musicChanges() const = 0;
};

}  // namespace bw
