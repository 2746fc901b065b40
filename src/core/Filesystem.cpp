#include "core/Filesystem.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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
    globAppDataDir = kit::homeFolder() / "AppData" / "Local" / "BwShowcraft3";
}

Filesystem::~Filesystem() {
    try {
        KIT_LOG_INFO("Delete temporary files...");
        if (!globTmpDir.empty()) {
            std::error_code ec;
            fs::remove_all(globTmpDir, ec);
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
        if (!occupied(globTmpDir)) createPrivateFolder(globTmpDir);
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

void Filesystem::reset() {
    KIT_LOG_INFO("reset filesystem, , remove_all(globTmpDir), setDirectories()");
    setDirectories();
}

#undef BW_FAIL_WORKING_FOLDER

}  // namespace bw
