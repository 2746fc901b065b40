#pragma once
// Writes the Zeq show text of a track group for the KX1 props, and saves the texts of the selected
// groups as ".zeq" files.
//
// The text: a name line, then the group's elements as command lines, the gaps between them filled
// with black. One track plays on both channels ("AB"); two tracks fork into the sections "@A" and
// "@B". Only the part of the show between globShowStart and globShowEnd is written, moved so that it
// starts at 0 ms; with globSeqRepeat the show is wrapped in an endless loop.
//
// The writer keeps no state: the show range, the repeat flag and the export folder are program-wide.
// Main thread only (it reads the live model and the program-wide show values).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/AbstractElement.h"

namespace bw {

class Track;
class TrackGroup;
class TrackList;

class KxExport {
public:
    using ElementVector = std::vector<std::shared_ptr<AbstractElement>>;

    // The largest signed 32-bit value: the length of the endless repeat loop, ms.
    static constexpr int32_t REPEAT_FOREVER_MS = 2147483647;

    // Asks for a folder (starting at globExportZeqDir, which then becomes the chosen one) and, once it
    // is chosen, writes one ".zeq" file per selected group of the track list into it. Posts a status
    // message for every file and one when done. The object must outlive the question.
    void save(const std::shared_ptr<TrackList>& trackList);
    // The same for a given list of groups.
    void save(const std::vector<std::shared_ptr<TrackGroup>>& groups);

    // The group's Zeq show text; empty for a group with no track or more than two.
    std::string writeTrackScript(const std::shared_ptr<TrackGroup>& group);
    // Writes the text to the path, giving it the ".zeq" extension. An empty path or text writes
    // nothing and posts "Export canceled.". Posts "<file> saved." only when the file was written,
    // else a message that names the reason. True when the file was written.
    bool writeFile(std::filesystem::path path, const std::string& text);

    // --- Steps of the text, exposed for tests ---
    // The name line: the group's name without control characters (a line break in a name would
    // start a command line of its own), with "_" put in front of a leading digit or "#".
    std::string getScriptName(const std::shared_ptr<TrackGroup>& group);
    std::string writeHeader(const std::shared_ptr<TrackGroup>& group);
    // Clones of the track's elements inside the show range, moved so that the show starts at 0.
    ElementVector getClippedElements(const Track& track);
    std::string writeChannel(const Track& track, const std::string& channel);
    std::string writeFork(const std::vector<std::string>& channels);
    std::string writeRepeat(const std::string& text);
    std::string writeBlack(int32_t timeMs, const std::string& channel);
    std::string writeEnd();

    // A group name as a file name inside the export folder: path separators, control characters,
    // characters that common file systems refuse and runs of dots become "_", so the name can never
    // leave the folder; an empty name becomes "_".
    static std::string toFileName(const std::string& groupName);

private:
    // Steps 3 on of the export, once a folder was chosen.
    void exportToFolder(const std::filesystem::path& folder,
                        const std::vector<std::shared_ptr<TrackGroup>>& groups);
};

}  // namespace bw
