/*
 * Gives each running copy one numbered slot by locking that slot's lock file, and keeps a JSON
 * mark beside it with a state, an offer flag and the open project. The constructor scans slots
 * from 0 and takes the lowest lockable one, but it switches to a later lockable slot whose mark
 * offers work. It then either keeps that offer pending or writes its own "running" mark. Until
 * offerAnswered() runs, autosaveFile() stays empty and setProjectPath() writes no mark, so a crash
 * leaves the old mark and autosave in place. end() either marks the slot "ended" with an offer or
 * removes the mark, and then releases the lock.
 */
#include "project/RunSlot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "core/Constants.h"
#include "kit/Files.h"
#include "kit/Json.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "project/SafeFile.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

// These are the values of a mark's "state" field.
constexpr const char* STATE_RUNNING = "running";
constexpr const char* STATE_ENDED = "ended";

// Opens (creating it) and locks the file without waiting; -1 when another copy holds it.
int lockSlotFile(const fs::path& file) {
    // O_NOFOLLOW refuses a symlink as the last path part, and LOCK_NB fails at once instead of
    // waiting. The lock lasts while the descriptor stays open, so a dead process frees it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool slotFilePresent(const fs::path& path) {
    std::error_code ec;
    // An error during the check counts as absent, the same as a missing file.
    return fs::exists(path, ec) && !ec;
}

// The mark's project file, or nothing when the mark is missing or unreadable.
std::optional<kit::Json> readRunMark(const fs::path& file) {
    if (!slotFilePresent(file)) return std::nullopt;
    try {
        // A mark that parses but is not a JSON object is dropped like a failed read, and read or
        // parse errors are logged.
        kit::Json mark = kit::Json::parse(kit::readFile(file));
        if (mark.isObject()) return mark;
    } catch (const std::exception& e) {
        KIT_LOG_WARNING("Run mark not read: " << file.string() << ", " << e.what());
    }
    return std::nullopt;
}

std::string markText(const kit::Json& mark, const char* key) {
    // A missing key and a non-string value both read as an empty string.
    return mark.has(key) && mark[key].isString() ? mark[key].as<std::string>() : std::string();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent() reports an error when either path is missing, so the weakly canonical forms are
    // compared as well; this covers paths that are not on disk.
    if (fs::equivalent(a, b, ec) && !ec) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

fs::path RunSlot::autosaveFileOf(const fs::path& folder, int index) {
    if (index == 0) return folder / AUTOSAVE_NAME;
    // For example, index 3 gives "autosave-3." followed by EXT_PROJECT inside the folder.
    return folder / ("autosave-" + std::to_string(index) + "." + EXT_PROJECT);
}

fs::path RunSlot::lockFile(int index) const {
    BW_ASSERT_MAIN_THREAD();
    return folder_ / "runs" / ("run-" + std::to_string(index) + ".lock");
}

fs::path RunSlot::markFile(int index) const {
    BW_ASSERT_MAIN_THREAD();
    return folder_ / "runs" / ("run-" + std::to_string(index) + ".json");
}

RunSlot::RunSlot(fs::path folder) : RunSlot(std::move(folder), EarlierRun{}) {}

RunSlot::RunSlot(fs::path folder, const EarlierRun& earlier) : folder_(std::move(folder)) {
    std::error_code ec;
    // Errors are ignored here: if the folder cannot be made, every lock fails and the object holds
    // no slot.
    fs::create_directories(folder_ / "runs", ec);
    // Read before this copy writes a mark of its own.
    const bool earlierVersionWork = earlier.leftWork && !anyMarkPresent();
    for (int k = 0; k < MAX_SLOTS; ++k) {
        // Lock files are never removed, so past the last one there is only the slot to make.
        if (fd_ >= 0 && !slotFilePresent(lockFile(k))) break;
        const int fd = lockSlotFile(lockFile(k));
        // The lock is held by a live copy, so this slot is skipped.
        if (fd < 0) continue;
        std::optional<Offer> offer = offerOf(k);
        // For example, if slots 0 and 2 are lockable and only slot 2 offers work, slot 0 is taken
        // first; at k = 2 its descriptor is closed and slot 2 replaces it.
        if (fd_ < 0 || (offer && !offer_)) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = fd;
            index_ = k;
            offer_ = std::move(offer);
            if (offer_) break;  // nothing is preferred to the lowest slot with work on offer
        } else {
            ::close(fd);
        }
    }
    if (fd_ < 0) {
        KIT_LOG_ERROR("No autosave slot could be taken in " << folder_.string());
        return;
    }
    // The earlier version's autosave is offered only when no slot offers work, no mark existed
    // before this start, slot 0 was taken and its autosave exists. Its stamp is not known.
    if (!offer_ && earlierVersionWork && index_ == 0 && slotFilePresent(autosaveFileOf(folder_, 0))) {
        offer_ = Offer{autosaveFileOf(folder_, 0), earlier.projectPath, std::nullopt};
        KIT_LOG_INFO("The settings say the last run of an earlier version left work in its autosave");
    }
    // A save killed while it wrote this slot's autosave left its temporary file.
    removeAbandonedTemporaries(autosaveFileOf(folder_, index_));
    KIT_LOG_INFO("Autosave slot " << index_
                                  << (offer_ ? ", work on offer: " + offer_->autosave.string() : ""));
    // The old mark stays until the offer is answered, so a crash before that offers the work again.
    if (!offer_) writeMark(STATE_RUNNING, false);
}

RunSlot::~RunSlot() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<RunSlot::Offer> RunSlot::offerOf(int index) const {
    BW_ASSERT_MAIN_THREAD();
    const std::optional<kit::Json> mark = readRunMark(markFile(index));
    if (!mark) return std::nullopt;
    const std::string state = markText(*mark, "state");
    const bool offered = mark->has("offer") && (*mark)["offer"].isBool() && (*mark)["offer"].as<bool>();
    // A copy still "running" by its mark while its lock is free has crashed.
    if (state != STATE_RUNNING && !(state == STATE_ENDED && offered)) return std::nullopt;
    const fs::path autosave = autosaveFileOf(folder_, index);
    // Without an autosave file there is nothing to restore, whatever the mark says.
    if (!slotFilePresent(autosave)) return std::nullopt;
    return Offer{autosave, markText(*mark, "projectPath"),
                 FileStamp::fromText(markText(*mark, "projectStamp"))};
}

bool RunSlot::anyMarkPresent() const {
    BW_ASSERT_MAIN_THREAD();
    std::error_code ec;
    for (fs::directory_iterator it(folder_ / "runs", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // This matches any slot's mark. A failed listing counts as no mark.
        if (name.rfind("run-", 0) == 0 && it->path().extension() == ".json") return true;
    }
    return false;
}

fs::path RunSlot::autosaveFile() const {
    BW_ASSERT_MAIN_THREAD();
    // While an offer is pending, this slot's autosave is the offered work, so it must not be
    // written over.
    if (fd_ < 0 || offer_) return {};
    return autosaveFileOf(folder_, index_);
}

void RunSlot::offerAnswered() {
    BW_ASSERT_MAIN_THREAD();
    // Once offer_ is cleared, further calls do nothing.
    if (!offer_ || fd_ < 0) return;
    offer_.reset();
    writeMark(STATE_RUNNING, false);
}

void RunSlot::setProjectPath(const fs::path& path, const std::optional<FileStamp>& stamp) {
    BW_ASSERT_MAIN_THREAD();
    projectPath_ = path;
    projectStamp_ = path.empty() ? std::nullopt : stamp;
    // While an offer is pending, only the fields are kept; offerAnswered() writes them into the
    // mark later.
    if (fd_ >= 0 && !offer_) writeMark(STATE_RUNNING, false);
}

bool RunSlot::isOpenElsewhere(const fs::path& path) const {
    BW_ASSERT_MAIN_THREAD();
    if (path.empty()) return false;
    for (int k = 0; k < MAX_SLOTS; ++k) {
        if (k == index_) continue;
        // The constructor creates lock files from 0 upward and never removes them, so the first
        // missing one ends the scan.
        if (!slotFilePresent(lockFile(k))) break;
        const std::optional<kit::Json> mark = readRunMark(markFile(k));
        // Marks in the "ended" state belong to copies that have quit.
        if (!mark || markText(*mark, "state") != STATE_RUNNING) continue;
        const std::string open = markText(*mark, "projectPath");
        if (open.empty() || !sameFile(open, path)) continue;
        // Live only while its copy holds the lock.
        const int fd = lockSlotFile(lockFile(k));
        // Failing to lock means a live copy holds the slot. Succeeding means the mark is stale, so
        // the test lock is dropped and the scan goes on.
        if (fd < 0) return true;
        ::close(fd);
    }
    return false;
}

void RunSlot::end(bool offerAutosave) {
    BW_ASSERT_MAIN_THREAD();
    if (fd_ < 0) return;
    // With an offer pending, the old mark stays as it is, so the unanswered work is offered again
    // next time.
    if (!offer_) {
        if (offerAutosave) {
            writeMark(STATE_ENDED, true);
        } else {
            std::error_code ec;
            fs::remove(markFile(index_), ec);
        }
    }
    ::close(fd_);
    // With fd_ at -1, later end() calls return at once and the destructor closes nothing.
    fd_ = -1;
}

void RunSlot::writeMark(const std::string& state, bool offer) {
    BW_ASSERT_MAIN_THREAD();
    try {
        kit::Json mark = kit::Json::object();
        mark.add("state", state);
        mark.add("offer", offer);
        mark.add("projectPath", projectPath_.string());
        mark.add("projectStamp", projectStamp_ ? projectStamp_->toText() : std::string());
        // Any exception is only logged, so a failed write never stops the caller.
        writeFileAtomically(markFile(index_), mark.write());
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Run mark not written: " << markFile(index_).string() << ", " << e.what());
    }
}

}  // namespace bw
