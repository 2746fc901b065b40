#include "core/Filesystem.h"

#include "kit/ThreadCheck.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
#include "utils/FileUtils.h"

namespace bw {

namespace fs = std::filesystem;

namespace {

// "BWX" and ten letters or digits: four from randomString and six by mkdtemp, which creates the folder
// with mode 0700 and never returns a folder that existed before, so two instances cannot share it.
fs::path makePrivateTempFolder(const fs::path& parent) {
    std::string pattern = (parent / ("BWX" + utils::randomString(4) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw fs::filesystem_error("cannot create a private temporary folder", parent,
                                   std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

void createPrivateFolder(const fs::path& path) {
    if (::mkdir(path.c_str(), S_IRWXU) != 0) {
        throw fs::filesystem_error("cannot create the temporary folder", path,
                                   std::error_code(errno, std::generic_category()));
    }
}

// True when something stands at the path (a dangling link included), without following a link.
bool occupied(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// True for a real folder (not a link to one) of this user that nobody else may enter: the folder mkdtemp
// or createPrivateFolder made.
bool isOwnPrivateFolder(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The open temporary folders of this run, each locked until the end of the run: a later start that
// finds a folder's lock free knows that the run which made it has ended. Main thread.
std::vector<int> globTmpDirLocks;

// Locks the folder for this run. The lock goes with the process, so a killed run leaves its folder
// unlocked.
bool lockTmpDir(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    globTmpDirLocks.push_back(fd);
    return true;
}

void unlockTmpDirs() {
    for (int fd : globTmpDirLocks) ::close(fd);
    globTmpDirLocks.clear();
}

// The run folders ("BWX" and ten letters or digits) and the job folders ("BWX-open-" and six).
bool isTmpDirName(const std::string& name) {
    if (name.size() < 9 || name.size() > 24 || name.compare(0, 3, "BWX") != 0) return false;
    for (size_t i = 3; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '-') return false;
    }
    return true;
}

// The job folders of this run with their locks. Any thread.
std::mutex jobFolderMutex;
std::map<std::string, int> jobFolderLocks;

// Removes the temporary folders of earlier runs that ended without removing them (a kill, a crash,
// a power cut): folders of this program's name pattern, this user's and private, whose lock no running
// instance holds. A folder without entries younger than a minute may be one another instance has just
// made and not yet locked; it is left for a later start.
void removeLeftoverTmpDirs(const fs::path& parent, const fs::path& own) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        if (isTmpDirName(it->path().filename().string()) && it->path() != own)
            candidates.push_back(it->path());
    }
    for (const fs::path& folder : candidates) {
        if (!isOwnPrivateFolder(folder)) continue;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code fec;
            const bool empty = fs::is_empty(folder, fec);
            const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, fec);
            if (!fec && (!empty || age > std::chrono::minutes(1))) {
                std::error_code rec;
                fs::remove_all(folder, rec);
                if (rec) {
                    KIT_LOG_WARNING("Temporary folder of an earlier run not removed: "
                                    << folder.string() << ", " << rec.message());
                } else {
                    KIT_LOG_INFO("Removed the temporary folder of an earlier run: " << folder.string());
                }
            }
        }
        ::close(fd);
    }
}

// Removes what the folder holds but keeps the folder itself, so that it stays the private folder that
// mkdtemp made instead of being re-created under a name another user could have taken meanwhile.
// Anything else under its name (a link, a file, a folder another user made after ours was deleted by
// hand) is never entered nor emptied.
void emptyFolder(const fs::path& folder) {
    if (!occupied(folder)) return;
    if (!isOwnPrivateFolder(folder)) {
        throw fs::filesystem_error("not this program's private temporary folder", folder,
                                   std::make_error_code(std::errc::permission_denied));
    }
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

// Logs and throws a working folder's failure. A macro, so that the log entry names the operation that
// failed rather than a helper.
#define BW_FAIL_WORKING_FOLDER(path, e)                                                                   \
    do {                                                                                                  \
        KIT_LOG_ERROR("Working folder " << (path).string() << ", exception type: " << kit::typeName(e)    \
                                        << ", what: " << (e).what());                                     \
        throw WorkingFolderError("The working folder " + (path).string() + " could not be created.\n\n" + \
                                 (e).what());                                                             \
    } while (false)

}  // namespace

Filesystem::Filesystem() {
    BW_ASSERT_MAIN_THREAD();
    globAppDataDir = kit::homeFolder() / "AppData" / "Local" / "BwShowcraft3";
}

Filesystem::~Filesystem() {
    try {
        KIT_LOG_INFO("Delete temporary files...");
        if (!globTmpDir.empty()) {
            std::error_code ec;
            fs::remove_all(globTmpDir, ec);
            unlockTmpDirs();
            if (ec) {
                KIT_LOG_ERROR("Delete temporary files, error code: " << ec.value()
                                                                     << ", what: " << ec.message());
            }
        }
        KIT_LOG_INFO("The application was terminated correctly");
    } catch (...) {
        // The end of the run must not end the program abnormally.
    }
}

void Filesystem::setup() {
    fs::path tempParent;
    try {
        tempParent = kit::tempFolder();
        globTmpDir = makePrivateTempFolder(tempParent);
    } catch (const std::exception& e) {
        BW_FAIL_WORKING_FOLDER(tempParent / "BWX", e);
    }
    if (!lockTmpDir(globTmpDir))
        KIT_LOG_WARNING("The temporary folder could not be locked: " << globTmpDir.string());
    removeLeftoverTmpDirs(tempParent, globTmpDir);
    try {
        if (!fs::exists(globAppDataDir)) fs::create_directories(globAppDataDir);
    } catch (const std::exception& e) {
        BW_FAIL_WORKING_FOLDER(globAppDataDir, e);
    }

    globDefaultLibDir = globAppDataDir / "defaultLib";
    globLibraryDir = globDefaultLibDir;

    // Until the settings name a remembered folder, the file dialogs begin where the user's files are.
    const fs::path home = kit::homeFolder();
    globOpenProjectDir = home;
    globMusicDir = home;
    globImportImgDir = home;

    globExportZeqDir = globOpenProjectDir;
    globSaveProjectDir = globOpenProjectDir;
    globImportProjectDir = globOpenProjectDir;
}

void Filesystem::setDirectories() {
    KIT_LOG_INFO("set directories");

    KIT_LOG_INFO("Remove tmp ");
    try {
        emptyFolder(globTmpDir);
    } catch (const fs::filesystem_error& e) {
        KIT_LOG_ERROR("Remove tmp, error code: " << e.code().value() << ", exception type: "
                                                 << kit::typeName(e) << ", what: " << e.what());
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("Remove tmp"
                      << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
    }

    if (globTmpDir.empty()) {
        KIT_LOG_ERROR("The temporary folder has not been named");
        throw WorkingFolderError("The temporary folder has not been set up.");
    }
    try {
        if (!occupied(globTmpDir)) {
            createPrivateFolder(globTmpDir);
            lockTmpDir(globTmpDir);
        }
        if (!isOwnPrivateFolder(globTmpDir)) {
            throw fs::filesystem_error("not this program's private temporary folder", globTmpDir,
                                       std::make_error_code(std::errc::permission_denied));
        }
    } catch (const std::exception& e) {
        BW_FAIL_WORKING_FOLDER(globTmpDir, e);
    }
    const fs::path images = globTmpDir / "images";
    try {
        if (!fs::exists(images)) fs::create_directory(images);
    } catch (const std::exception& e) {
        BW_FAIL_WORKING_FOLDER(images, e);
    }

    globProjectPath = kit::executableFolder() / "newProject.bwp";
}

fs::path Filesystem::makeJobFolder(const std::string& prefix) {
    std::string pattern = (kit::tempFolder() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw kit::FileError("Cannot create a working folder in the temporary folder");
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        std::error_code ec;
        fs::remove_all(pattern, ec);
        throw kit::FileError("Cannot lock a working folder in the temporary folder");
    }
    if (fd >= 0) {
        std::lock_guard lock(jobFolderMutex);
        jobFolderLocks[pattern] = fd;
    }
    return pattern;
}

void Filesystem::removeJobFolder(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) KIT_LOG_WARNING("Working folder not removed: " << folder.string() << ", " << ec.message());
    std::lock_guard lock(jobFolderMutex);
    const auto found = jobFolderLocks.find(folder.string());
    if (found == jobFolderLocks.end()) return;
    ::close(found->second);
    jobFolderLocks.erase(found);
}

void Filesystem::reset() {
    KIT_LOG_INFO("reset filesystem, , remove_all(globTmpDir), setDirectories()");
    setDirectories();
}

#undef BW_FAIL_WORKING_FOLDER

}  // namespace bw
