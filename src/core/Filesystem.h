#pragma once
// The working folders of one run: the per-user application-data folder, the private temporary folder
// of the open project, and the folders in which the file dialogs start. The paths are the program-wide
// glob paths of Globals.h; Filesystem sets them, creates what must exist and removes the temporary
// folder at the end of the run.
//
// The application object holds one Filesystem, constructed first and destroyed last, so that its
// constructor and destructor mark the beginning and the end of the run. Main thread only; worker threads
// may read globTmpDir once setup has run, since it never changes afterwards.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace bw {

// A working folder could not be made. The message is written for the user; the application shows it
// and stops in order.
class WorkingFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Filesystem {
public:
    // Sets globAppDataDir to home / "AppData" / "Local" / "BwShowcraft3"; creates nothing.
    Filesystem();
    // Deletes the temporary folder with everything in it and writes the run's closing log entries.
    // Never throws.
    ~Filesystem();
    Filesystem(const Filesystem&) = delete;
    Filesystem& operator=(const Filesystem&) = delete;

    // Creates this run's temporary folder ("BWX" and ten letters or digits in the system temporary
    // folder) atomically and readable by the user alone, and locks it for the run; removes the
    // temporary folders earlier runs left behind (killed, crashed) that no running instance holds;
    // creates the application-data folder when it is missing, and sets the library and dialog folders.
    // Throws WorkingFolderError (after logging it).
    static void setup();

    // Empties the temporary folder (re-creating it, privately, when it has gone), makes its "images"
    // folder and sets globProjectPath to "newProject.bwp" in the application folder. A failure to empty
    // is logged and the rest still runs; a failure to create throws WorkingFolderError.
    static void setDirectories();

    // The new-project reset of the folders.
    static void reset();

    // A new private folder "<prefix>XXXXXX" in the system temporary folder for a passing job of this
    // run (unpacking a project). It lies outside the run's folder, so the reset cannot touch it, and is
    // locked like that folder until removeJobFolder: a later start removes it once this run has ended,
    // never while it runs. The prefix must begin with "BWX". Any thread. Throws the kit's FileError.
    static std::filesystem::path makeJobFolder(const std::string& prefix);
    // Removes the folder with everything in it and lets go of its lock. Never throws.
    static void removeJobFolder(const std::filesystem::path& folder);
};

}  // namespace bw
