#pragma once
// The place of one running copy of the program in the application-data folder: its own autosave file
// and its own crash mark, so that copies sharing one home folder never replace, clear or restore each
// other's work.
//
// Slot k consists of
// - "runs/run-k.lock": locked (flock) by the copy that holds the slot for as long as it runs. The lock
//   goes with the process, so a killed copy leaves it free; process ids are never trusted, since they
//   are reused. The file itself is never removed, so that two copies can never lock two different
//   files of one name;
// - "runs/run-k.json": the crash mark. Written when the copy takes the slot ("running", with the
//   project file it has open and that file's stamp, kept up to date) and removed at a clean exit,
//   unless that exit left unsaved work in the autosave ("ended" with the offer set);
// - the autosave file: "autosave.bwp" for slot 0, the one a single copy always takes, and
//   "autosave-k.bwp" for the others.
//
// A starting copy takes the lowest slot whose lock is free and whose mark offers work (a crashed
// copy's, or unsaved work a copy autosaved at its exit), or else the lowest free slot. Work on offer
// is the autosave of the slot taken; until the user has answered the offer, this copy writes no
// autosave of its own over it and leaves the old mark as it is, so a crash in between offers it again.
// Slots whose work is not taken by this start stay on offer for the next ones.
//
// A version of the program that kept no run marks left its work in "autosave.bwp" and said so only in
// the settings file. While no run mark exists at all (no copy of this version runs or left work), a
// start that takes slot 0 offers that autosave when the settings say the earlier run left work, in the
// same way and with the same protection until answered.
//
// Main thread only; any number of objects may claim slots in one folder (each is a copy).

#include <filesystem>
#include <optional>
#include <string>

#include "kit/ThreadCheck.h"
#include "project/FileStamp.h"

namespace bw {

class RunSlot {
public:
    static constexpr int MAX_SLOTS = 64;

    // Work left by a copy that has ended: its autosave, the project file it had open (empty when
    // untitled) and that file's stamp as the copy last read or wrote it (none when not known).
    struct Offer {
        std::filesystem::path autosave;
        std::filesystem::path projectPath;
        std::optional<FileStamp> projectStamp;
    };

    // What the settings file says of the last run: whether it left work in the autosave (it crashed,
    // or closed with unsaved work) and the project file it had open.
    struct EarlierRun {
        bool leftWork = false;
        std::filesystem::path projectPath;
    };

    // Takes a slot in the folder (created when missing). Without a slot (the folder cannot be written,
    // every slot is live) the object holds none: autosaveFile() is then empty and nothing is offered.
    // The earlier run counts only while the folder holds no run mark (see above).
    RunSlot(std::filesystem::path folder, const EarlierRun& earlier);
    explicit RunSlot(std::filesystem::path folder);
    // Lets go of the slot without a clean end: the mark stays, as after a crash.
    ~RunSlot();
    RunSlot(const RunSlot&) = delete;
    RunSlot& operator=(const RunSlot&) = delete;

    bool held() const { return BW_ON_MAIN_THREAD(fd_ >= 0); }
    int index() const { return BW_ON_MAIN_THREAD(index_); }
    // This copy's autosave file; empty while the work on offer is not answered yet (it is that very
    // file) and without a slot.
    std::filesystem::path autosaveFile() const;
    // The work on offer at this start, until answered.
    const std::optional<Offer>& offer() const { return BW_ON_MAIN_THREAD(offer_); }
    // The user restored or declined the offer: it is not made again, and this copy's own mark and
    // autosaves take over the slot.
    void offerAnswered();
    // Records the project file this copy has open (empty: untitled) with its stamp as this copy last
    // read or wrote it, for the crash mark and for the other copies (isOpenElsewhere).
    void setProjectPath(const std::filesystem::path& path, const std::optional<FileStamp>& stamp = {});
    // True when another running copy has the file open.
    bool isOpenElsewhere(const std::filesystem::path& path) const;
    // A clean end: with offerAutosave the autosave holds unsaved work to offer at the next start;
    // otherwise the mark goes. The slot is released.
    void end(bool offerAutosave);

    static std::filesystem::path autosaveFileOf(const std::filesystem::path& folder, int index);

private:
    std::filesystem::path lockFile(int index) const;
    std::filesystem::path markFile(int index) const;
    // The work a slot whose lock this object holds has on offer.
    std::optional<Offer> offerOf(int index) const;
    void writeMark(const std::string& state, bool offer);
    // Any slot's mark is in the folder.
    bool anyMarkPresent() const;

    std::filesystem::path folder_;
    int index_ = -1;
    int fd_ = -1;
    std::optional<Offer> offer_;
    std::filesystem::path projectPath_;
    std::optional<FileStamp> projectStamp_;
};

}  // namespace bw
