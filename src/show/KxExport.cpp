/*
 * Turns track groups into Zeq script text and writes one file per group into a folder the user
 * picks. save asks for the folder through chooseFolder and runs exportToFolder in the answer.
 * exportToFolder names each file with toFileName, builds its text with writeTrackScript and writes
 * it with writeFile, counting failures for the final status line. The text is assembled from small
 * writers (header, channel, fork, repeat, black, end) that read the global show range and repeat
 * flag, and every method runs on the main thread.
 */
#include "show/KxExport.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>

#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "show/ExportDialogs.h"

namespace bw {
namespace {

// Control characters are the bytes below 0x20 plus DEL. They are dropped from script names and
// replaced in file names.
bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// This is the show range in ms, and it is negative when the end lies before the start.
int32_t showLength() {
    return globShowEnd.load() - globShowStart.load();
}

// Each byte goes through unsigned char, so bytes above 0x7F are valid tolower input; letters are
// folded one byte at a time by the current C locale.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// The track list is held by shared_ptr until the dialog answers, but `this` is captured as a raw
// pointer, so the exporter must outlive the dialog.
void KxExport::save(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // The folder is asked first, so that "No tracks selected." follows a chosen folder as the user
    // expects; the groups are taken once the dialog has answered.
    chooseFolder(globExportZeqDir, [this, trackList](const std::filesystem::path& folder) {
        if (folder.empty()) {
            postStatusMessage("Please select a folder.");
            return;
        }
        exportToFolder(folder, trackList->getSelectedGroups());
    });
}

// The groups are copied into the lambda, so the export uses the groups as they were at this call,
// not as they are when the folder is chosen.
void KxExport::save(const std::vector<std::shared_ptr<TrackGroup>>& groups) {
    BW_ASSERT_MAIN_THREAD();
    chooseFolder(globExportZeqDir, [this, groups](const std::filesystem::path& folder) {
        if (folder.empty()) {
            postStatusMessage("Please select a folder.");
            return;
        }
        exportToFolder(folder, groups);
    });
}

// The folder becomes the next start folder even if nothing gets written. An empty groups list
// posts "No tracks selected." and then, with no failures, "KX Export done." as well.
void KxExport::exportToFolder(const std::filesystem::path& folder,
                              const std::vector<std::shared_ptr<TrackGroup>>& groups) {
    BW_ASSERT_MAIN_THREAD();
    globExportZeqDir = folder;
    if (groups.empty()) postStatusMessage("No tracks selected.");

    // Two groups of the same name would otherwise write the same file, the second silently
    // replacing the first; later ones get a number. Compared without case, as some file systems do.
    std::set<std::string> usedNames;
    // Counts the groups that threw or whose file could not be written. Groups whose text came out
    // empty are not counted.
    int failed = 0;
    for (const auto& group : groups) {
        if (!group) continue;
        const std::string base = toFileName(group->getName());
        std::string name = base;
        // Groups named "Show", "show" and "Show" get "Show", "show (2)" and "Show (3)", because
        // the lower-cased names "show" and "show (2)" are already taken.
        for (int n = 2; usedNames.count(lowerCase(name)); ++n) name = base + " (" + std::to_string(n) + ")";
        usedNames.insert(lowerCase(name));
        try {
            // A group that has neither 1 nor 2 tracks yields empty text, so writeFile posts
            // "Export canceled." and the group is not counted as failed.
            const std::string text = writeTrackScript(group);
            // An empty text is not written and posts "Export canceled." for the group.
            if (!writeFile(folder / (name + "." + EXT_ZEQ), text) && !text.empty()) ++failed;
        } catch (const std::exception& e) {
            KIT_LOG_ERROR("KX export failed."
                          << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
            // The message uses the numbered file name, so groups that share a name can be told
            // apart.
            statustext::postWithReason(statustext::kxExportFailed(name), e.what());
            ++failed;
        }
    }
    if (failed == 0) {
        postStatusMessage("KX Export done.");
    } else {
        // groups.size() includes null groups, which are skipped without counting as failed.
        postStatusInFull(statustext::kxExportPartly(static_cast<size_t>(failed), groups.size()));
    }
}

// A one-track group drives both channels from track A as "AB". A two-track group forks into
// separate A and B sections, unless track A is empty.
std::string KxExport::writeTrackScript(const std::shared_ptr<TrackGroup>& group) {
    BW_ASSERT_MAIN_THREAD();
    if (!group) return {};
    const int32_t count = group->getTrackCount();
    if (count == 1) {
        return writeHeader(group) + writeRepeat(writeChannel(*group->getTrackA(), "AB"));
    }
    if (count != 2) return {};

    const auto trackA = group->getTrackA();
    const auto trackB = group->getTrackB();
    if (trackA->getElementCount() == 0) {
        // Channel A stays dark for the whole show; the black line stands outside the loop.
        return writeHeader(group) + writeBlack(0, "AB") + writeRepeat(writeChannel(*trackB, "B"));
    }
    // With repeat on, only the fork lines sit inside the loop; the @A and @B sections follow after
    // it.
    std::string text = writeHeader(group) + writeRepeat(writeFork({"A", "B"}));
    text += "\n@A\n" + writeChannel(*trackA, "A");
    text += "\n@B\n" + writeChannel(*trackB, "B");
    return text;
}

bool KxExport::writeFile(std::filesystem::path path, const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    // Empty text is reported as a cancel, which is what writeTrackScript returns for unsupported
    // track counts.
    if (path.empty() || text.empty()) {
        postStatusMessage("Export canceled.");
        return false;
    }
    // The path is taken by value so that its extension can be forced. For example, "Show.txt"
    // becomes "Show." plus EXT_ZEQ.
    if (path.extension() != "." + EXT_ZEQ) path.replace_extension(EXT_ZEQ);
    // Status messages show only the file name; the log gets the full path.
    const std::string fileName = path.filename().string();
    try {
        kit::writeFile(path, text);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("KX export: " << path.string() << " not written, exception type: " << kit::typeName(e)
                                    << ", what: " << e.what());
        statustext::postWithReason(statustext::fileNotSaved(fileName), e.what());
        return false;
    }
    postStatusMessage(fileName + " saved.");
    return true;
}

// Removes control characters from the group name and keeps every other byte.
std::string KxExport::getScriptName(const std::shared_ptr<TrackGroup>& group) {
    BW_ASSERT_MAIN_THREAD();
    std::string name;
    for (char c : group->getName()) {
        if (!isControl(c)) name += c;
    }
    // A name starting with a digit or "#" gets a leading underscore, so "1st" becomes "_1st" and
    // "#a" becomes "_#a". Without it, a "#" header would look like the "# repeat sequence" line
    // that writeRepeat writes.
    if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '#')) {
        name.insert(name.begin(), '_');
    }
    return name;
}

std::string KxExport::writeHeader(const std::shared_ptr<TrackGroup>& group) {
    BW_ASSERT_MAIN_THREAD();
    return getScriptName(group) + "\n";
}

// Keeps the elements that overlap the show range and shifts them to show-relative times, clipped
// to the range. With a show of 1000 to 5000, an element at 500 to 2000 becomes 0 to 1000.
KxExport::ElementVector KxExport::getClippedElements(const Track& track) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t start = globShowStart;
    const int32_t end = globShowEnd;
    const int32_t length = end - start;
    ElementVector clipped;
    for (const auto& element : track.getElements()) {
        if (start >= element->endTime || element->startTime >= end) continue;
        // Only the clones are clipped, so the track's own elements keep their times.
        auto copy = element->clone();
        // The fields are set directly: the setters would resize lock-sized patterns.
        copy->startTime = std::max(element->startTime - start, 0);
        copy->endTime = std::min(element->endTime - start, length);
        if (copy->startTime >= copy->endTime) continue;  // a show range that ends before it starts
        clipped.push_back(std::move(copy));
    }
    return clipped;
}

// Fills the gap before each element, and the tail after the last, with a black line. In a 4000 ms
// show, elements at 0 to 1000 and 2000 to 3000 add black lines at 1000 and 3000, then the end line
// at 4000.
std::string KxExport::writeChannel(const Track& track, const std::string& channel) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t length = showLength();
    int32_t time = 0;
    std::string text;
    for (const auto& element : getClippedElements(track)) {
        if (time < element->startTime) text += writeBlack(time, channel);
        // Each element's text starts on a fresh line after the previous black line or element
        // text.
        text += '\n';
        text += element->getZeqText(channel);
        time = element->endTime;
    }
    if (time < length) text += writeBlack(time, channel);
    return text + writeEnd();
}

// Every fork line is at time 0, so all channels start together; {"A", "B"} gives two fork lines,
// then the end line.
std::string KxExport::writeFork(const std::vector<std::string>& channels) {
    BW_ASSERT_MAIN_THREAD();
    std::string text;
    for (const auto& channel : channels) text += "0: fork " + channel + "\n";
    return text + writeEnd();
}

// With the repeat flag off, the text comes back unchanged. With it on, the text is wrapped between
// a loop at 0 ms and an end at REPEAT_FOREVER_MS.
std::string KxExport::writeRepeat(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    if (!globSeqRepeat) return text;
    const std::string forever = std::to_string(REPEAT_FOREVER_MS);
    return "# repeat sequence\n0ms: loop " + forever + "ms\n\n" + text + "\n" + forever + "ms: end\n";
}

// Sets the channel to black with a 0 ms fade at the given time; 1500 and "A" give "1500ms: setrgb
// A 0ms > 0, 0, 0".
std::string KxExport::writeBlack(int32_t timeMs, const std::string& channel) {
    BW_ASSERT_MAIN_THREAD();
    return std::to_string(timeMs) + "ms: setrgb " + channel + " 0ms > 0, 0, 0\n";
}

// The end time is always the current show length, so the channel and fork sections end at the same
// moment.
std::string KxExport::writeEnd() {
    BW_ASSERT_MAIN_THREAD();
    return std::to_string(showLength()) + "ms: end\n";
}

// Replaces path separators, reserved characters and control characters with "_", so "a/b:c"
// becomes "a_b_c".
std::string KxExport::toFileName(const std::string& groupName) {
    BW_ASSERT_MAIN_THREAD();
    static const std::string refused = "/\\:*?\"<>|";
    std::string name;
    for (char c : groupName) {
        name += (isControl(c) || refused.find(c) != std::string::npos) ? '_' : c;
    }
    // ".." (and longer runs of dots) could name the parent folder or confuse it; a single dot is kept.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        // A whole run of dots is replaced, so "a...b" becomes "a___b", while the single dot in
        // "a.b" is kept.
        if (name[i] == '.' && name[i + 1] == '.') {
            std::size_t j = i;
            while (j < name.size() && name[j] == '.') name[j++] = '_';
            i = j;
        }
    }
    // Trailing dots and spaces vanish on some file systems, which could merge two names.
    for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    // Trailing dots and spaces have already become "_", so "Show. " becomes "Show__". A name that
    // came out empty becomes "_".
    if (name.empty()) name.push_back('_');
    return name;
}

}  // namespace bw
