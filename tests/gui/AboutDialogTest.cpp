// About: "Save last log..." picks the previous run's log, offers it under its own name in the
// Documents folder, writes over a file the save dialog confirmed, asks before replacing a file the
// dialog did not ask about, and reports a copy that fails. Help: the keyboard text, where it is
// drawn, and its scrolling.

#include "gui/AboutDialog.h"
#include "gui/HelpDialog.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "support/TempDir.h"
#include "ui/ScrollableWindow.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bw {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AboutDialogTest : public test::GuiWidgetFixture {
protected:
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        savedAppData = globAppDataDir;
        globAppDataDir = dir / "appdata";
        fs::create_directories(logs);
        previousRunner = kit::setDialogRunner([this](const std::vector<std::string>& argv) {
            asked.push_back(argv);
            kit::process::Output out;
            out.started = true;
            out.exitCode = answer.empty() ? 1 : 0;
            out.out = answer.string() + "\n";
            return out;
        });
    }
    void TearDown() override {
        kit::setDialogRunner(previousRunner);
        globAppDataDir = savedAppData;
        GuiWidgetFixture::TearDown();
    }
    // Asks and lets the dialog answer, as the next frame would.
    static void saveLog() {
        About::saveLastLog();
        kit::pollDialog();
    }
    // The file name the save dialog proposed.
    std::string proposed() const {
        for (const std::string& arg : asked.back())
            if (arg.rfind("--filename=", 0) == 0) return arg.substr(11);
        return {};
    }

    test::TempDir dir;
    fs::path logs = dir / "appdata" / "logs";
    fs::path savedAppData;
    kit::DialogRunner previousRunner;
    std::vector<std::vector<std::string>> asked;
    fs::path answer;
};

TEST_F(AboutDialogTest, ThePreviousLogIsTheSecondToLastByName) {
    EXPECT_FALSE(About::previousLog(dir / "missing"));
    writeFile(logs / "Showcraft.2026.12.02-09.00-00.log", "second");
    EXPECT_FALSE(About::previousLog(logs));  // the first run after installation
    saveLog();
    EXPECT_TRUE(asked.empty());
    writeFile(logs / "Showcraft.2026.12.03-09.00-00.log", "current");
    writeFile(logs / "Showcraft.2026.12.01-09.00-00.log", "first");
    fs::create_directories(logs / "zz-folder");
    EXPECT_EQ(About::previousLog(logs), logs / "Showcraft.2026.12.02-09.00-00.log");
}

TEST_F(AboutDialogTest, SaveLastLogOffersItInDocumentsAndWritesOverAConfirmedFile) {
    writeFile(logs / "Showcraft.2026.12.02-09.00-00.log", "previous run");
    writeFile(logs / "Showcraft.2026.12.03-09.00-00.log", "this run");
    const fs::path out = dir / "out";
    fs::create_directories(out);

    // The dialog confirmed replacing an existing file: it is replaced, not left with an error.
    writeFile(out / "crash.log", "old");
    answer = out / "crash.log";
    saveLog();
    ASSERT_EQ(asked.size(), 1u);
    // In the documents folder, or in the home folder when there is none.
    const fs::path documents = kit::documentsFolder();
    EXPECT_EQ(proposed(), ((fs::is_directory(documents) ? documents : kit::homeFolder()) /
                           "Showcraft.2026.12.02-09.00-00.log")
                              .string());
    EXPECT_EQ(readFile(out / "crash.log"), "previous run");

    // A name without an extension gets ".log"; one with an extension is kept.
    answer = out / "named";
    saveLog();
    EXPECT_EQ(readFile(out / "named.log"), "previous run");
    answer = out / "named.txt";
    saveLog();
    EXPECT_EQ(readFile(out / "named.txt"), "previous run");

    // The dialog asked about "kept", not about "kept.log": the user is asked before it is replaced.
    writeFile(out / "kept.log", "mine");
    answer = out / "kept";
    saveLog();
    EXPECT_EQ(readFile(out / "kept.log"), "mine");
    EXPECT_NE(shownMessage().find("kept.log already exists."), std::string::npos);
    for (const auto& d : Dialog::getStack()) {
        kit::KeyEvent enter(kit::key::Return, U'\r', 0);
        d->keyDown(enter);
    }
    EXPECT_EQ(readFile(out / "kept.log"), "previous run");

    // Cancelling copies nothing; a copy that fails says so.
    answer.clear();
    saveLog();
    drainMessages();
    EXPECT_FALSE(
        About::copyLog(logs / "Showcraft.2026.12.02-09.00-00.log", dir / "no" / "such" / "folder.log"));
    const auto messages = drainMessages();
    ASSERT_EQ(messages.size(), 2u);  // the failure, then the system's reason
    EXPECT_EQ(messages[0], "The log was not saved.");
    EXPECT_FALSE(messages[1].empty());
}

TEST_F(AboutDialogTest, HelpShowsTheKeyboardTextFromItsPaddedCornerAndScrolls) {
    HelpDialog dialog(DialogOptions().setMinSize({400, 500}).setSize({0, 0}).setCloseButtonOffset({25, 15}));
    const auto& help = static_cast<const Help&>(*dialog.getContent());
    const std::string& text = help.getText();
    EXPECT_EQ(text.rfind("General:\n\nF1 - show help\nctrl + n - new project\n", 0), 0u);
    EXPECT_NE(text.find("\n\nTimeline:\n\nspacebar - pause / play\n"), std::string::npos);
    EXPECT_NE(text.find("\nctrl/alt + mouse wheel, alt + up / down  - zoom in / out\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 24), "up / down - select track");
    EXPECT_EQ(text.find('\r'), std::string::npos);

    dialog.open();
    const kit::Rect area = *help.getAreaRect();
    EXPECT_EQ(help.textPosition(), (kit::vec2{area.x1 + 25, area.y1 + 20 + help.getLineHeight()}));
    // The text is taller than the 500-point dialog, so the plain wheel scrolls it.
    const auto& window = static_cast<const ScrollableWindow&>(*dialog.getWindows().front());
    ASSERT_GT(help.getSize().y, 500);
    const kit::Rect r = dialog.getRect();
    kit::MouseEvent wheel(kit::Button::None, {int(r.x1 + 100), int(r.y1 + 100)}, 0, -3);
    dialog.mouseWheel(wheel);
    for (int i = 0; i < 30; ++i) dialog.update();
    EXPECT_GT(window.getScrollOffset().y, 0);
    // The text moves with the area, which the scrolling moves up.
    // The text's window lies inside the dialog's frame, its scroll bar within the dialog.
    const kit::Rect t = dialog.getTextRect();
    EXPECT_FLOAT_EQ(help.textPosition().y, t.y1 + 20 + help.getLineHeight() - window.getScrollOffset().y);
    EXPECT_EQ(
        t, (kit::Rect{r.x1, r.y1 + HelpDialog::FRAME, r.x2 - HelpDialog::FRAME, r.y2 - HelpDialog::FRAME}));
}

}  // namespace
}  // namespace bw
