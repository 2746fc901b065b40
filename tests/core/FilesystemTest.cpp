/*
 * Tests the working folders that Filesystem sets up: the application data folder under HOME, a
 * private temporary folder for each run under TMPDIR, the removal of folders left by killed runs,
 * and the refusal to touch anything at the temporary folder's path that is not private. Each test
 * points HOME and TMPDIR into a fresh scratch folder and saves the folder globals, then puts them
 * back afterwards, so no test reaches the real user folders. A Filesystem object is constructed
 * before Filesystem::setup in every test. The checks read the globals, the files on disk and the
 * messages caught by an in-memory log sink.
 */
#include "core/Filesystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Developer.h"
#include "core/Globals.h"
#include "core/MakeLog.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied before setenv overwrites it. When the variable was unset, old_ stays
    // empty, and the destructor then unsets the variable instead of restoring a value.
    ScopedEnv(const char* name, const fs::path& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The folder globs this file changes, restored afterwards for the other tests of the program.
struct SavedFolders {
    // There are eleven globals, each paired by index with an entry of values. The destructor
    // writes them back in the same order, so a folder added here is saved and restored with no
    // other change.
    fs::path* paths[11] = {&globAppDataDir,     &globTmpDir,         &globDefaultLibDir,    &globLibraryDir,
                           &globOpenProjectDir, &globSaveProjectDir, &globImportProjectDir, &globImportImgDir,
                           &globMusicDir,       &globExportZeqDir,   &globProjectPath};
    std::vector<fs::path> values;
    // The snapshot is taken while the fixture is built, before any test body constructs a
    // Filesystem, so it holds the values from before this file's changes.
    SavedFolders() {
        for (auto* p : paths) values.push_back(*p);
    }
    ~SavedFolders() {
        for (size_t i = 0; i < values.size(); ++i) *paths[i] = values[i];
    }
};

// Accepts exactly 13 characters: "BWX" followed by ten letters or digits. For example,
// "BWXkill123456" passes, while "BWX-open-k1ll3d" (15 characters, with dashes) fails.
bool isTempFolderName(const std::string& name) {
    if (name.size() != 13 || name.compare(0, 3, "BWX") != 0) return false;
    for (size_t i = 3; i < name.size(); ++i) {
        // The cast to unsigned char is needed because std::isalnum is undefined for negative char
        // values.
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool isPrivate(const fs::path& folder) {
    // The permissions must equal owner_all exactly, so any group or other bit makes the folder
    // count as not private; the group read bit on the shared folder below is one such case.
    return fs::is_directory(folder) && fs::status(folder).permissions() == fs::perms::owner_all;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // Lists folders as well as files, recursively, relative to folder. A tree holding only
    // images/a.png yields {"images", "images/a.png"}, so a result of {"images"} alone means an
    // empty images folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FilesystemTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so scratch, home, tmp, the saved globals and both
    // environment overrides exist before this body creates the two folders and attaches the log
    // sink.
    FilesystemTest() {
        fs::create_directories(home);
        fs::create_directories(tmp);
        kit::log::addSink(log);
    }
    ~FilesystemTest() override { kit::log::removeSink(log); }

    std::vector<std::string> messages() const { return log->messages(); }
    // Matches entries of the given level whose message starts with prefix; rfind from position 0
    // checks only the start. An empty prefix matches any message of that level.
    bool logged(const std::string& prefix, kit::log::Level level) const {
        for (const auto& e : log->entries()) {
            if (e.level == level && e.message.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    TempDir scratch;
    fs::path home = scratch / "home";
    fs::path tmp = scratch / "tmp";
    SavedFolders saved;
    // These are declared after saved, so they are destroyed first: the environment is restored
    // before the folder globals, and scratch, declared first, is deleted last.
    ScopedEnv homeEnv{"HOME", home};
    ScopedEnv tmpEnv{"TMPDIR", tmp};
    std::shared_ptr<kit::log::MemorySink> log = std::make_shared<kit::log::MemorySink>();
};

TEST_F(FilesystemTest, SetupNamesTheFolders) {
    // Constructing a Filesystem already sets globAppDataDir from HOME without creating the folder;
    // setup() then makes it.
    Filesystem filesystem;
    const fs::path appData = home / "AppData" / "Local" / "BwShowcraft3";
    EXPECT_EQ(globAppDataDir, appData);
    EXPECT_FALSE(fs::exists(appData));

    Filesystem::setup();
    EXPECT_TRUE(fs::is_directory(appData));
    EXPECT_EQ(globDefaultLibDir, appData / "defaultLib");
    EXPECT_EQ(globLibraryDir, appData / "defaultLib");
    // setup only names the library folder and does not create it.
    EXPECT_FALSE(fs::exists(globDefaultLibDir));
    // The file dialogs begin in the user's home folder until a folder is remembered, never in the
    // program's own folder.
    for (const fs::path* folder : {&globOpenProjectDir, &globMusicDir, &globImportImgDir, &globExportZeqDir,
                                   &globSaveProjectDir, &globImportProjectDir}) {
        EXPECT_EQ(*folder, home);
    }
}

TEST_F(FilesystemTest, EachInstanceGetsItsOwnPrivateTemporaryFolder) {
    Filesystem filesystem;
    std::set<fs::path> folders;
    // Each of the twenty setup calls must make a new, empty, private folder directly under TMPDIR.
    // The set then counts the distinct paths.
    for (int i = 0; i < 20; ++i) {
        Filesystem::setup();
        EXPECT_EQ(globTmpDir.parent_path(), tmp);
        EXPECT_TRUE(isTempFolderName(globTmpDir.filename().string())) << globTmpDir;
        EXPECT_TRUE(isPrivate(globTmpDir)) << globTmpDir;
        EXPECT_TRUE(fs::is_empty(globTmpDir));
        folders.insert(globTmpDir);
    }
    EXPECT_EQ(folders.size(), 20u);
    for (const auto& folder : folders) EXPECT_TRUE(fs::exists(folder));  // none adopted or removed another
}

// A killed run leaves its temporary folder behind; the next start removes it, but never the folder of
// an instance that is still running (it holds its folder's lock), nor anything that is not ours.
TEST_F(FilesystemTest, StartRemovesTheTemporaryFoldersOfKilledRuns) {
    // Makes a folder whose permissions are exactly owner_all, so it passes the privacy check.
    // withContent adds images/a.png, which shows whether a folder is removed together with its
    // contents.
    auto privateFolder = [&](const std::string& name, bool withContent) {
        const fs::path folder = tmp / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        if (withContent) kit::writeFile(folder / "images" / "a.png", "png");
        return folder;
    };
    const fs::path killed = privateFolder("BWXkill123456", true);
    const fs::path killedLongAgo = privateFolder("BWXold1234567", false);
    // killedLongAgo and justMade are both empty and unlocked, and only this two-hour-old write
    // time tells them apart: the old one must go and the new one must stay. killed is just as new
    // but holds a file, and it is removed too.
    fs::last_write_time(killedLongAgo, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const fs::path justMade = privateFolder("BWXnew1234567", false);  // not locked yet by its instance
    const fs::path running = privateFolder("BWXrun1234567", true);
    // This name has 15 characters and contains dashes, so isTempFolderName rejects it, yet setup
    // must remove it as a killed run's job folder. notOurs differs from killed only in its prefix
    // and must stay.
    const fs::path killedOpen = privateFolder("BWX-open-k1ll3d", true);  // a killed run's unpacking
    const fs::path notOurs = privateFolder("BWYkill123456", true);
    const fs::path shared = tmp / "BWXshared1234";
    fs::create_directory(shared);
    // Group read and execute make this folder fail the privacy check, so it must survive even
    // though its name matches.
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    kit::writeFile(shared / "file", "x");

    // The running instance: another open of its folder holding the lock.
    const int lock = ::open(running.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    // LOCK_NB makes flock fail at once instead of waiting. The test stops if the lock cannot be
    // taken, because without the lock the running folder's survival would show nothing.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // An open still unpacking in a running instance (made and locked here).
    const fs::path unpacking = Filesystem::makeJobFolder("BWX-open-");
    kit::writeFile(unpacking / "project.bw3", "{}");

    Filesystem filesystem;
    Filesystem::setup();
    EXPECT_FALSE(fs::exists(killedOpen));
    EXPECT_TRUE(fs::exists(unpacking / "project.bw3"));
    // setup left the job folder in place; removeJobFolder must now delete it, together with its
    // contents.
    Filesystem::removeJobFolder(unpacking);
    EXPECT_FALSE(fs::exists(unpacking));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killedLongAgo));
    EXPECT_TRUE(fs::exists(justMade));
    EXPECT_TRUE(fs::exists(running / "images" / "a.png"));
    EXPECT_TRUE(fs::exists(notOurs / "images" / "a.png"));
    EXPECT_TRUE(fs::exists(shared / "file"));
    // The sweep keeps this run's own folder.
    EXPECT_TRUE(fs::is_directory(globTmpDir));
    ::close(lock);
}

TEST_F(FilesystemTest, SetDirectoriesEmptiesTheTemporaryFolder) {
    Filesystem filesystem;
    Filesystem::setup();
    kit::writeFile(globTmpDir / "project.bw3", "{}");
    kit::writeFile(globTmpDir / "images" / "a.png", "png");
    kit::writeFile(globTmpDir / "music" / "deep" / "song.mp3", "mp3");
    // Any path works here, because setDirectories is expected to replace it with newProject.bwp in
    // the executable's folder.
    globProjectPath = "/somewhere/else.bwp";

    Filesystem::setDirectories();
    // Only an empty images folder remains: project.bw3, a.png and the nested music tree are gone.
    EXPECT_EQ(namesIn(globTmpDir), std::vector<std::string>{"images"});
    EXPECT_TRUE(isPrivate(globTmpDir));
    EXPECT_EQ(globProjectPath, kit::executableFolder() / "newProject.bwp");
    // The captured log holds exactly these two messages, so setDirectories logs nothing else when
    // it succeeds.
    EXPECT_EQ(messages(), (std::vector<std::string>{"set directories", "Remove tmp "}));

    // A folder deleted by hand comes back, private again, without an error entry.
    fs::remove_all(globTmpDir);
    // reset must recreate the deleted folder with its images subfolder and its private
    // permissions. It logs its summary as the third message and adds no Error entry.
    Filesystem::reset();
    EXPECT_EQ(namesIn(globTmpDir), std::vector<std::string>{"images"});
    EXPECT_TRUE(isPrivate(globTmpDir));
    EXPECT_EQ(messages().at(2), "reset filesystem, , remove_all(globTmpDir), setDirectories()");
    EXPECT_FALSE(logged("", kit::log::Level::Error));
}

// Once the private folder is gone, whatever later takes its name in the shared temporary folder is
// someone else's: it is neither emptied nor adopted.
TEST_F(FilesystemTest, AStrangerUnderTheTemporaryFolderNameIsNeverEmptiedNorAdopted) {
    Filesystem filesystem;
    Filesystem::setup();
    const fs::path precious = scratch / "precious";
    kit::writeFile(precious / "keep.txt", "keep");

    // In each case, something else is put at globTmpDir's path after the private folder is
    // deleted; make receives that path and the precious folder.
    struct Case {
        const char* what;
        void (*make)(const fs::path& tmpDir, const fs::path& target);
    };
    const Case cases[] = {
        {"a link to another folder",
         [](const fs::path& t, const fs::path& p) { fs::create_directory_symlink(p, t); }},
        {"a folder open to others",
         [](const fs::path& t, const fs::path&) {
             // fs::perms::all grants every permission to everyone, so this folder, which holds
             // someone's file, fails the privacy check.
             fs::create_directory(t);
             kit::writeFile(t / "theirs.txt", "theirs");
             fs::permissions(t, fs::perms::all);
         }},
    };
    for (const auto& c : cases) {
        // remove_all deletes a symbolic link itself without following it, so the second pass
        // removes the link from the first case and leaves precious alone.
        fs::remove_all(globTmpDir);
        c.make(globTmpDir, precious);
        // The log is cleared for each case, so the logged checks below see only this case's
        // entries.
        log->clear();
        EXPECT_THROW(Filesystem::reset(), WorkingFolderError) << c.what;
        EXPECT_TRUE(fs::exists(precious / "keep.txt")) << c.what;
        // No images folder inside precious shows that reset did not rebuild its folder through the
        // link.
        EXPECT_FALSE(fs::exists(precious / "images")) << c.what;
        EXPECT_TRUE(logged("Remove tmp, error code: ", kit::log::Level::Error)) << c.what;
        EXPECT_TRUE(logged("Working folder ", kit::log::Level::Error)) << c.what;
    }
    // The open folder from the last case, with its file, is still in place after the throw; the
    // test deletes it here.
    EXPECT_TRUE(fs::exists(globTmpDir / "theirs.txt"));
    fs::remove_all(globTmpDir);
}

TEST_F(FilesystemTest, FolderThatCannotBeMadeIsReportedAndLogged) {
    struct Case {
        const char* what;
        fs::path home, tmp;
    };
    kit::writeFile(scratch / "file", "not a folder");
    // HOME is a regular file, so the application data folder cannot go under it; TMPDIR names a
    // folder that does not exist; TMPDIR is a regular file.
    const std::vector<Case> cases = {
        {"application data under a file", scratch / "file", tmp},
        {"no system temporary folder", home, scratch / "missing"},
        {"system temporary folder is a file", home, scratch / "file"},
    };
    for (const auto& c : cases) {
        // Both overrides are declared inside the loop, so they end with each pass and restore the
        // fixture's HOME and TMPDIR before the next case.
        ScopedEnv homeOverride("HOME", c.home);
        ScopedEnv tmpOverride("TMPDIR", c.tmp);
        log->clear();
        // The Filesystem is constructed after the overrides, so it reads this case's HOME.
        Filesystem filesystem;
        EXPECT_THROW(Filesystem::setup(), WorkingFolderError) << c.what;
        EXPECT_TRUE(logged("Working folder ", kit::log::Level::Error)) << c.what;
    }
}

TEST_F(FilesystemTest, AHeadlessRunLeavesOnlyItsLog) {
    fs::path logFile, tmpDir;
    std::shared_ptr<kit::log::Sink> fileSink;
    {
        Filesystem filesystem;
        // makeLog runs after the Filesystem constructor has set globAppDataDir, so the log folder
        // goes under the scratch HOME.
        fileSink = makeLog();
        Filesystem::setup();
        Developer::loadDeveloperConfig();
        Filesystem::setDirectories();
        tmpDir = globTmpDir;
        kit::writeFile(tmpDir / "images" / "a.png", "png");

        // A second instance running at the same time keeps its own temporary folder.
        const fs::path first = globTmpDir;
        // A second setup must not reuse the first folder. Its own empty folder is removed and the
        // first one put back, so the destructor cleans up the folder that holds the content.
        Filesystem::setup();
        EXPECT_NE(globTmpDir, first);
        fs::remove(globTmpDir);
        globTmpDir = first;
        EXPECT_TRUE(fs::exists(tmpDir / "images" / "a.png"));
    }
    // The file sink is detached only after the inner scope ends, so the Filesystem destructor's
    // lines still reach the file.
    kit::log::removeSink(fileSink);

    // Leaving the scope ran ~Filesystem, which deleted the temporary folder together with its
    // images content.
    EXPECT_FALSE(fs::exists(tmpDir));
    // globAppDataDir still holds the scratch path here, because the saved globals are restored
    // only when the fixture is destroyed.
    const auto logs = listLogFiles(globAppDataDir / "logs");
    ASSERT_EQ(logs.size(), 1u);
    const std::vector<std::string> lines = logLinesOf(logs[0]);
    for (const std::string& line : lines) EXPECT_TRUE(hasLogLineLayout(line)) << line;
    // The first line comes from makeLog and the second from setDirectories, so setup and
    // loadDeveloperConfig wrote no line to the file in this run; the last two lines come from the
    // destructor.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines.front().find(" bw::makeLog["), std::string::npos);
    EXPECT_NE(lines[1].find(" bw::Filesystem::setDirectories["), std::string::npos);
    EXPECT_NE(lines[lines.size() - 2].find("] Delete temporary files..."), std::string::npos);
    EXPECT_NE(lines.back().find(" bw::Filesystem::~Filesystem["), std::string::npos);
    EXPECT_NE(lines.back().find("] The application was terminated correctly"), std::string::npos);
}

}  // namespace
}  // namespace bw::test
