#include "app/Filesystem.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/TypeName.h"

namespace bw {

namespace fs = std::filesystem;

namespace {

constexpr char ALPHANUMERICS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Letters and digits from the system's entropy source, so that no two runs draw the same text.
std::string randomAlphanumerics(size_t count) {
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof(ALPHANUMERICS) - 2);
    std::string text;
    for (size_t i = 0; i < count; ++i) text += ALPHANUMERICS[pick(device)];
    return text;
}

// "BWX" and ten letters or digits: four drawn here and six by mkdtemp, which creates the folder with mode
// 0700 and never returns a folder that existed before, so two instances cannot share it.
fs::path makePrivateTempFolder(const fs::path& parent) {
    std::string pattern = (parent / ("BWX" + randomAlphanumerics(4) + "XXXXXX")).string();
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

// Removes what the folder holds but keeps the folder itself, so that it stays the private folder that
// mkdtemp made instead of being re-created under a name another user could have taken meanwhile.
void emptyFolder(const fs::path& folder) {
    if (!fs::exists(folder)) return;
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

    const fs::path appFolder = kit::executableFolder();
    globOpenProjectDir = appFolder;
    globMusicDir = appFolder;
    globImportImgDir = appFolder;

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
        if (!fs::exists(globTmpDir)) createPrivateFolder(globTmpDir);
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
