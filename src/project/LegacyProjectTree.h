#pragma once
// Reads projects of the older format (".qpp"): one JSON file holding one track of image elements for
// one prop model, with its pictures in the folder "images" and its music in the folder "music" next to
// it. The project becomes one new track group, either as a whole project (open) or added to the
// current show (import). The program never writes this format.
//
// The whole file is read and checked before the model changes: a damaged file is refused with a
// message and leaves the show as it was. Main thread.

#include <filesystem>
#include <functional>
#include <memory>

namespace bw {

class TrackList;
class ProjectMusic;

class LegacyProjectTree {
public:
    // Keeps both for its whole life.
    LegacyProjectTree(std::shared_ptr<TrackList> trackList, std::shared_ptr<ProjectMusic> waveform);
    virtual ~LegacyProjectTree() = default;
    LegacyProjectTree(const LegacyProjectTree&) = delete;
    LegacyProjectTree& operator=(const LegacyProjectTree&) = delete;

    // Opens (open true) or imports the file. beforeApply runs once the file has been read completely,
    // just before the model changes. Returns false, after logging and posting "Error importing
    // project.", when the file cannot be read; the model is then untouched.
    bool openProject(const std::filesystem::path& path, bool open,
                     const std::function<void()>& beforeApply = {});

private:
    struct Loaded;
    Loaded read(const std::filesystem::path& path, bool readMusic) const;
    void apply(Loaded& loaded, bool open);
    bool hasMusic() const;

    std::shared_ptr<TrackList> trackList_;
    std::shared_ptr<ProjectMusic> waveform_;
};

}  // namespace bw
