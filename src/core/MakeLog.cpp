#include "core/MakeLog.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "core/Globals.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace fs = std::filesystem;

bool isLogFileName(std::string_view name) {
    // The pattern's shape with '#' for each digit that strftime writes.
    constexpr std::string_view shape = "Showcraft.####.##.##-##.##-##.log";
    if (name.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool ok =
            shape[i] == '#' ? std::isdigit(static_cast<unsigned char>(name[i])) != 0 : name[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

std::vector<fs::path> listLogFiles(const fs::path& folder) {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && isLogFileName(it->path().filename().string())) {
            logs.push_back(it->path());
        }
    }
    // All names have one fixed-width shape, so byte order is the order of creation.
    std::sort(logs.begin(), logs.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return logs;
}

fs::path previousLogFile(const fs::path& folder) {
    auto logs = listLogFiles(folder);
    return logs.size() >= 2 ? logs[logs.size() - 2] : fs::path();
}

std::shared_ptr<kit::log::Sink> makeLog() {
    BW_ASSERT_MAIN_THREAD();
    std::shared_ptr<kit::log::Sink> sink;
    try {
        const fs::path folder = globAppDataDir / "logs";
        sink = std::make_shared<kit::log::RotatingFileSink>(folder, LOG_FILE_PATTERN);
        kit::log::addSink(sink);
        // The first entry creates the folder and this run's file.
        KIT_LOG_INFO("Logging begin");

        if (!fs::exists(folder)) return sink;
        const auto logs = listLogFiles(folder);
        // Newest first: the first LOG_FILES_KEPT stay, this run's file among them.
        for (size_t counted = LOG_FILES_KEPT; counted < logs.size(); ++counted) {
            const fs::path& file = logs[logs.size() - 1 - counted];
            std::error_code ec;
            // A file in use or protected is skipped without an entry; the next run tries again.
            if (fs::remove(file, ec) && !ec) KIT_LOG_INFO(file.filename().string() << " removed");
        }
    } catch (...) {
        // Logging must never stop the start-up; the run goes on with whatever logging is in place.
    }
    return sink;
}

}  // namespace bw
