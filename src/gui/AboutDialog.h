#pragma once
// The About dialog: the program's name and version, its build date, the firmware package in use, a
// notice and credits, and the button "Save last log..." that saves the log file of the previous run
// (for example after a crash) where the user chooses.
//
// About is the dialog's content; AboutDialog holds it in a scrollable window over the dialog. Both are
// built once by the main window and live for the run. Main thread only; the copy runs there while the
// user waits.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"
#include "ui/Dialog.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bw {

class About : public Content {
public:
    About(kit::Rect* areaRect, const kit::Rect* viewportRect);

    // The button's command: offers the previous run's log in a save dialog and copies it to the
    // chosen file. Nothing happens without a previous log or when the user cancels.
    static void saveLastLog();
    // The save dialog's answer: copies the log there, asking first when the name with ".log" added
    // is a file the dialog did not ask about. An empty path does nothing.
    static void saveLogAs(const std::filesystem::path& log, const std::filesystem::path& chosen);

    // The log of the run before the current one: the second-to-last regular file of the folder in
    // file-name order (the names carry the time of their run). None with fewer than two files or
    // without the folder.
    static std::optional<std::filesystem::path> previousLog(const std::filesystem::path& folder);
    // Copies the log to the chosen path (".log" appended when the name has no extension), replacing
    // a file the user agreed to replace; a failure is logged and posted as a status message. Returns
    // whether the copy is in place.
    static bool copyLog(const std::filesystem::path& log, std::filesystem::path chosen);
    // The chosen path as the copy is written: with ".log" appended when it has no extension.
    static std::filesystem::path targetPath(std::filesystem::path chosen);
    // "built on " and the build date: month abbreviation, day and year.
    static std::string buildDateText();

private:
    std::string nameText;
    std::string dateText;
};

class AboutDialog : public Dialog {
public:
    explicit AboutDialog(const DialogOptions& options);
    const ContentRef& getContent() const { return BW_ON_MAIN_THREAD(content); }

private:
    ContentRef content;
};

}  // namespace bw
