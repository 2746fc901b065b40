/*
 * Builds the About dialog's content as a column of centred text lines with a save button under
 * them, and saves the previous run's log. saveLastLog picks the second-to-last log in the app
 * data's "logs" folder and opens a save dialog in the documents folder. The dialog's answer goes
 * to saveLogAs, which may ask before replacing a file, and then copyLog writes the copy.
 * targetPath adds ".log" in both places, so the existence check and the copy use the same name. A
 * failed copy is logged and posted as a status message.
 */
#include "gui/AboutDialog.h"

#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ButtonOptions.h"
#include "ui/ConfirmDialog.h"
#include "ui/ScrollableWindow.h"
#include "ui/SimpleText.h"
#include "utils/FileUtils.h"

#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace bw {

namespace {

// The one text style every line shares: opaque white, centred.
SimpleTextOptions centred() {
    SimpleTextOptions o;
    o.color = {1, 1, 1};
    o.alpha = 1;
    o.horizontalAlign = ALIGN_CENTER;
    return o;
}

}  // namespace

About::About(kit::Rect* areaRect, const kit::Rect* viewportRect) : Content(areaRect, viewportRect) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor({0.159f, 0.159f, 0.159f, 1});
    setSize({400, 40});
    nameText = APP_NAME + APP_VERSION;
    dateText = buildDateText();
    // line passes SimpleText the address of a string, while fixed passes the text itself. The
    // second argument of both is the gap handed to appendComponent.
    auto line = [&](const std::string* bound, float gap) {
        appendComponent(
            std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{0, 0}, bound, centred()), gap);
    };
    auto fixed = [&](const std::string& text, float gap) {
        appendComponent(
            std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{0, 0}, text, centred()), gap);
    };
    line(&nameText, 10);
    line(&dateText, 20);
    line(&globFirmwarePackageText, 20);
    fixed("Light shows for LED props, composed to music.", 20);
    fixed("developed by", 5);
    fixed("the Brimwater Showcraft team", 5);
    fixed("with the makers of the props", 5);
    fixed("and the people who test them", 25);
    const ButtonOptions button = ButtonOptions()
                                     .setText("Save last log...")
                                     .setSize({140, 20})
                                     .setHorizontalAlign(ALIGN_CENTER)
                                     .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
                                     .setHoverColor({0.44f, 0.44f, 0.44f, 1})
                                     .setPressedColor({0, 0.4765f, 0.7968f, 1});
    // A gap of 0 after the last text's 25. The callback calls the static saveLastLog, so it
    // captures nothing.
    appendComponent(std::make_shared<Button>(areaRect, viewportRect, Button::Callback([] { saveLastLog(); }),
                                             kit::vec2{0, 0}, button),
                    0);
}

std::string About::buildDateText() {
    BW_ASSERT_MAIN_THREAD();
    // __DATE__ reads "Mmm dd yyyy" with a blank in place of a leading zero.
    std::istringstream in(__DATE__);
    std::string month, day, year;
    in >> month >> day >> year;
    return "built on " + month + " " + day + " " + year;
}

std::optional<fs::path> About::previousLog(const fs::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    std::vector<fs::path> files;
    // The loop stops at the first listing error. An entry whose type cannot be read is skipped
    // instead of ending the listing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) files.push_back(it->path());
    }
    if (ec) {
        KIT_LOG_WARNING("Cannot list the logs: " << ec.message());
        return std::nullopt;
    }
    // With files a, b and c in sorted order, b is returned. With only one file there is none
    // before it.
    if (files.size() < 2) return std::nullopt;
    utils::sortPaths(files);
    return files[files.size() - 2];
}

fs::path About::targetPath(fs::path chosen) {
    BW_ASSERT_MAIN_THREAD();
    // "notes" becomes "notes.log", while "notes.txt" is kept as it is.
    if (!chosen.has_extension()) chosen += ".log";
    return chosen;
}

bool About::copyLog(const fs::path& log, fs::path chosen) {
    BW_ASSERT_MAIN_THREAD();
    const fs::path target = targetPath(std::move(chosen));
    std::error_code ec;
    // The save dialog has already asked before replacing the file, so the copy may overwrite it.
    fs::copy_file(log, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        KIT_LOG_ERROR("Cannot save the log to " << target.string() << ": " << ec.message());
        statustext::postWithReason(statustext::logNotSaved(), ec.message());
        return false;
    }
    return true;
}

void About::saveLastLog() {
    BW_ASSERT_MAIN_THREAD();
    const std::optional<fs::path> last = previousLog(globAppDataDir / "logs");
    if (!last) return;
    KIT_LOG_INFO("last log: " << last->filename().string());
    // The dialog proposes the log's own file name. The lambda holds its own copy of the path.
    kit::saveFileDialog(kit::documentsFolder() / last->filename(), {"log"},
                        [log = *last](const fs::path& chosen) { saveLogAs(log, chosen); });
}

void About::saveLogAs(const fs::path& log, const fs::path& chosen) {
    BW_ASSERT_MAIN_THREAD();
    if (chosen.empty()) return;
    const fs::path target = targetPath(chosen);
    std::error_code ec;
    // The dialog asked about the name as typed; a file under the name with ".log" added was not asked
    // about, so the user is asked here before it is replaced.
    if (target != chosen && fs::exists(target, ec)) {
        ConfirmDialog::confirm(target.filename().string() + " already exists.\n\nReplace it?", "Replace",
                               [log, target] { copyLog(log, target); });
        return;
    }
    copyLog(log, target);
}

AboutDialog::AboutDialog(const DialogOptions& options) : Dialog(options) {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    // The scrollable window gets the dialog's rect by address, and About gets the window's area
    // and view rects.
    auto window = std::make_shared<ScrollableWindow>(&rect);
    content = std::make_shared<About>(window->getAreaRectPointer(), window->getViewRectPointer());
    window->addContent(content);
    windows.push_back(window);
}

}  // namespace bw
