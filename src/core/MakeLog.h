#pragma once
// The run's log file: one file per run in globAppDataDir / "logs", named from the time the run began,
// of which only the ten newest are kept. The application object calls makeLog first in its setup,
// before anything else is logged; main thread, once, before any worker thread exists.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "kit/Log.h"

namespace bw {

// strftime pattern of the log file names. Every field has a fixed width and they run from the year down
// to the second, so the names sort in the order the files were made.
inline constexpr const char* LOG_FILE_PATTERN = "Showcraft.%Y.%m.%d-%H.%M-%S.log";
inline constexpr size_t LOG_FILES_KEPT = 10;

// Adds the rotating log file to the kit's logger, writes "Logging begin" and deletes all but the newest
// LOG_FILES_KEPT log files. Never throws: on any failure the run goes on with the logging in place.
// Returns the file sink (empty when it could not be added) so that its owner may remove it again.
std::shared_ptr<kit::log::Sink> makeLog();

// True for a file name that the log file pattern can produce; other files in the log folder are never
// pruned nor offered as a log.
bool isLogFileName(std::string_view name);

// The log files (regular files with log file names) of a folder, oldest first. Empty when the folder
// cannot be listed.
std::vector<std::filesystem::path> listLogFiles(const std::filesystem::path& folder);

// The previous run's log: the second-newest log file of the folder, or an empty path when there are
// fewer than two.
std::filesystem::path previousLogFile(const std::filesystem::path& folder);

}  // namespace bw
