#pragma once
// Reads projects of the older format (".qpp"): one JSON file holding one track of image elements for
// one prop model, with its pictures in the folder "images" and its music in the folder "music" next to
// it. The project becomes one new track group, either as a whole project (open) or added to the
// current show (import). The program never writes this format.
//
// The whole file is read and checked before the model changes: a damaged file is refused with a
// message and leaves the show as it was. Main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace bw {

class TrackList;
class ProjectMusic;

class LegacyProjectTree {
public:
    // The largest ".qpp" file read, in bytes; a larger one is refused before any of it is read, since
    // the whole file is read and parsed on the main thread. The file is one JSON text of one track of
    // image elements: its music and pictures are files of their own, and it names each picture once.
    // The largest show the program is built and measured for (the benchmarks' full show) has 256 rows
    // of 300 elements, so one track holding all of them has 76,800. An element costs at most about
    // 450 bytes: six numbers in the "compo" arrays (picture, start, end, scale, spacing, lock), each at
    // most 24 characters with its separator and indentation under 32 (under 200 bytes), and at most
    // one picture name in "buff" (a file name of at most 255 bytes, quoted). 76,800 elements of 512
    // bytes are 37.5 MiB; the rest of the text is a handful of keys.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t{40} << 20;

    // Keeps both for its whole life.
    LegacyProjectTree(std::shared_ptr<TrackList> trackList, std::shared_ptr<ProjectMusic> waveform);
    virtual ~LegacyProjectTree() = default;
    LegacyProjectTree(const LegacyProjectTree&) = delete;
    LegacyProjectTree& operator=(const LegacyProjectTree&) = delete;

    // Opens (open true) or imports the file. beforeApply runs once the file has been read completely,
    // just before the model changes. Returns false, after logging and posting "Error importing
    // project.", when the file cannot be read (larger than MAX_FILE_BYTES included); the model is then
    // untouched.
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
