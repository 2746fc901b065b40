/*
 * Tests the music row: how it draws the waveform line, how the load button changes tint and shows
 * a tooltip on hover, the buffering text shown during a load, how a press sets the playhead and a
 * drag moves it, the file dialog, and the remove and Escape actions. SetUp resets the globals the
 * row reads and builds a Waveform that plays into a 48 kHz TestOutput. Every load passes through a
 * LoadGate hook so a test can hold the loading thread at a chosen stage. The dialog runner and the
 * tooltip sink are swapped for recorders, and song.wav is written as one second of sine. TearDown
 * undoes each of these.
 */
#include "timeline/MusicRow.h"

#include "MusicTestSupport.h"
#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Dialogs.h"
#include "support/Actions.h"
#include "support/DrawTestSupport.h"
#include "support/StatusTexts.h"
#include "support/TempDir.h"
#include "ui/TooltipRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bw::test {
namespace {

namespace fs = std::filesystem;
using Stage = Waveform::LoadStage;
using Argv = std::vector<std::string>;

// The row under a 150-point track area in the 256 × 256 buffer; one second of music fills the width.
class MusicRowTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        clearActions();
        globStatusMessageQueue.drain();
        // At 256 points per 1000 ms the zoom is 0.256 points per millisecond, so the visible span
        // 0–1000 fills the width exactly.
        globZoom = WIDTH / 1000.0f;
        globVisibleStart = 0;
        globVisibleEnd = 1000;
        globPlayhead = 0;
        globShowEnd = 0;
        globMouseTime = 0;
        globSnapPlayhead = true;
        // The dialog's starting folder is built from this, which is why the dialog test expects
        // the temp path followed by a slash.
        globMusicDir = dir.path();
        output = std::make_shared<TestOutput>(48000);
        waveform = std::make_shared<Waveform>([this] { return output; });
        // Each load stage calls the gate, so a closed (file, stage) pair holds that load's thread
        // until the test opens it.
        waveform->setLoadHook(gate.hook());
        row = std::make_shared<MusicRow>(&area, &rowRect, waveform);
        row->show();
        // Each call is recorded and answered with the fixture's `answer`, which a test can change
        // before the dialog runs. The old runner is kept so TearDown can restore it.
        previousRunner = kit::setDialogRunner([this](const Argv& argv) {
            dialogs.push_back(argv);
            return answer;
        });
        TooltipRequest::setSink([this](const std::string& text, const kit::Rect& rect) {
            tooltips.push_back({text, rect});
        });
        music = dir / "song.wav";
        writeSine(music, 48000, 1.0);
    }

    void TearDown() override {
        // The gate opens first so that no loading thread is still waiting at a closed stage when
        // the row and waveform are released.
        gate.openAll();
        row.reset();
        waveform.reset();
        TooltipRequest::setSink({});
        kit::setDialogRunner(std::move(previousRunner));
        clearActions();
        globStatusMessageQueue.drain();
        globMusicDir.clear();
        globMusicLength = 0;
        globShowEnd = 0;
        globPlayhead = 0;
        globSnapPlayhead = true;
        resetZoom();
        DrawFixture::TearDown();
    }

    void loadMusic() {
        waveform->loadMusic(music, false);
        waveform->joinLoads();
        ASSERT_TRUE(waveform->isLoaded());
    }

    static kit::MouseEvent mouse(int x, int y, unsigned mods = kit::mod::Left) {
        return kit::MouseEvent(kit::Button::Left, {x, y}, mods);
    }

    static std::vector<std::string> messages() { return test::takeStatusTexts(); }

    // Near a colour given in floats, byte by byte.
    static bool near(kit::Surface::Pixel p, kit::Color c, int tolerance = 3) {
        // Each byte is compared with the float channel scaled to 0–255. For example, r = 0.5 gives
        // 127.5, so bytes from 125 to 130 pass at tolerance 3.
        return std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance &&
               std::abs(p[2] - c.b * 255) <= tolerance;
    }

    struct Tooltip {
        std::string text;
        kit::Rect rect;
    };

    TempDir dir;
    fs::path music;
    LoadGate gate;
    kit::Rect area{0, 0, 256, 200};
    kit::Rect rowRect{0, 150, 256, 200};
    std::shared_ptr<TestOutput> output;
    std::shared_ptr<Waveform> waveform;
    std::shared_ptr<MusicRow> row;
    std::vector<Argv> dialogs;
    // The default reply, which the first dialog test shows is taken as a cancelled dialog.
    kit::process::Output answer{true, 1, ""};
    kit::DialogRunner previousRunner;
    std::vector<Tooltip> tooltips;
};

// 100 ms over the width: two periods of a 20 Hz sine, drawn as separate points (no merged columns), so
// that the blended line passes over each pixel about once.
TEST_F(MusicRowTest, TheWaveformLineIsDrawnInItsColourOverTheRow) {
    // Half-scale 20 Hz, so one period is 50 ms. Over the 100 ms made visible below, that is two
    // periods across 256 points.
    writeWav(music, 48000, 1.0, sine(0.5, 20, 48000));
    loadMusic();
    globZoom = WIDTH / 100.0f;
    globVisibleEnd = 100;
    row->draw();
    const kit::Surface s = render();

    const kit::ColorA line = Waveform::LINE_COLOR;
    const kit::Color bg(MusicRow::BACKGROUND);
    // The line colour laid over the background with its alpha, channel by channel: line·a + bg·(1
    // − a).
    const kit::Color blended(line.r * line.a + bg.r * (1 - line.a), line.g * line.a + bg.g * (1 - line.a),
                             line.b * line.a + bg.b * (1 - line.a));
    int linePixels = 0, other = 0;
    int top = HEIGHT, bottom = 0, left = WIDTH, right = 0;
    // Only the row's own rect is scanned: rows 150 to 199.
    for (int y = 150; y < 200; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const auto p = s.pixel(x, y);
            // Background pixels are skipped, and anything that matches neither the background nor
            // the blend counts as `other`.
            if (near(p, bg)) continue;
            if (!near(p, blended)) {
                ++other;
                continue;
            }
            ++linePixels;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GT(linePixels, 200) << "about one pixel per column";
    EXPECT_LT(other, linePixels / 10) << "pixels where the strip's segments meet may be blended twice";
    EXPECT_LE(top, 152) << "full scale reaches the top of the line, one point below the row's top";
    EXPECT_GE(bottom, 198);
    EXPECT_LE(left, 1);
    EXPECT_GE(right, WIDTH - 2) << "100 ms span the width";
    EXPECT_FALSE(lit(s, 128, 100)) << "nothing above the row";
}

TEST_F(MusicRowTest, LoadButtonTintFollowsTheHoverAndShowsItsTooltip) {
    const kit::Rect button = row->buttonRect();
    EXPECT_EQ(button, kit::Rect(10, 160, 41, 190));
    // Opaque pixels of the picture (the left edge of its frame) show the tint.
    auto tintAt = [&] {
        Draw::clear({0, 0, 0});
        row->draw();
        const kit::Surface s = render();
        // Point (11, 175) lies inside the button rect, just right of its left edge at x = 10.
        return s.pixel(11, 175);
    };
    EXPECT_TRUE(near(tintAt(), kit::Color(Waveform::BUTTON_COLOR), 6));

    auto moveTo = [&](int x, int y) {
        auto e = mouse(x, y, 0);
        row->mouseMove(e);
        EXPECT_FALSE(e.handled());
    };
    // Reading the flag clears it, so the check after the move shows that the move itself asked for
    // a redraw.
    row->needsRedraw();
    moveTo(20, 170);
    EXPECT_TRUE(waveform->isButtonHovered());
    EXPECT_TRUE(row->needsRedraw());
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_EQ(tooltips[0].text, "Load Music...");
    EXPECT_EQ(tooltips[0].rect, button);
    EXPECT_TRUE(near(tintAt(), kit::Color(Waveform::BUTTON_HOVER_COLOR), 6));

    moveTo(100, 170);
    EXPECT_FALSE(waveform->isButtonHovered()) << "leaving clears the hover at the next move";
    EXPECT_TRUE(row->needsRedraw());
    // The second read is false because the first one consumed the request.
    EXPECT_FALSE(row->needsRedraw());
    EXPECT_TRUE(near(tintAt(), kit::Color(Waveform::BUTTON_COLOR), 6));

    // With music the row offers the file name instead.
    loadMusic();
    tooltips.clear();
    moveTo(100, 170);
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_EQ(tooltips[0].text, "song.wav");
    EXPECT_EQ(tooltips[0].rect, rowRect);
    // The music lasts 1000 ms, so 5000–6000 shows no line. Any colour at the button's place could
    // then come only from the button.
    globVisibleStart = 5000;  // the line lies out of view, so only the button could show here
    globVisibleEnd = 6000;
    Draw::clear({0, 0, 0});
    row->draw();
    EXPECT_TRUE(near(render().pixel(11, 175), kit::Color(MusicRow::BACKGROUND))) << "no button with music";
}

TEST_F(MusicRowTest, BufferingTextShowsWhileLoading) {
    gate.close(music, Stage::Started);
    waveform->loadMusic(music, false);
    // The load is held at Started, so every one of these frames sees a load in progress.
    for (int frame = 0; frame < 41; ++frame) row->update();
    EXPECT_EQ(waveform->getBufferingDots(), "...");
    EXPECT_TRUE(row->needsRedraw());
    EXPECT_FALSE(row->needsRedraw());
    row->draw();
    const kit::Surface s = render();
    int white = 0;
    for (int y = 175; y < 195; ++y)
        for (int x = 10; x < 120; ++x)
            if (near(s.pixel(x, y), {1, 1, 1}, 60)) ++white;
    EXPECT_GT(white, 20) << "\"buffering...\" in white";
    // Releases the held load before the fixture tears down.
    gate.openAll();
}

TEST_F(MusicRowTest, PressingInTheRowSetsThePlayheadAndDraggingFollows) {
    loadMusic();
    const auto player = waveform->getPlayer();
    // The program-wide list keeps its callbacks for good: the record must outlive this test safely.
    auto seekLog = std::make_shared<std::vector<int32_t>>();
    // The callback holds only a weak pointer, so once the test frees the log, later seeks find
    // nothing to write to.
    cursorSeekListeners.add([weak = std::weak_ptr<std::vector<int32_t>>(seekLog)](int32_t ms) {
        if (auto log = weak.lock()) log->push_back(ms);
    });
    const std::vector<int32_t>& seeks = *seekLog;

    // With Alt, already handled, or outside the row: nothing.
    globMouseTime = 300;
    auto alt = mouse(100, 170, kit::mod::Left | kit::mod::Alt);
    row->mouseDown(alt);
    auto handled = mouse(100, 170);
    handled.setHandled();
    row->mouseDown(handled);
    auto above = mouse(100, 120);
    row->mouseDown(above);
    EXPECT_EQ(globPlayhead, 0);
    EXPECT_FALSE(row->isDragging());
    EXPECT_TRUE(seeks.empty());

    auto down = mouse(100, 170);
    row->mouseDown(down);
    EXPECT_FALSE(down.handled());
    EXPECT_EQ(globPlayhead, 300);
    EXPECT_EQ(seeks, std::vector<int32_t>{300});
    // 300 ms at 48000 frames per second is 14400 frames.
    EXPECT_EQ(player->position(), 48000u * 300 / 1000) << "the music seeks with the playhead";
    EXPECT_FALSE(globSnapPlayhead);
    EXPECT_TRUE(row->isDragging());

    // The drag follows the mouse time wherever the pointer is, until a release.
    globMouseTime = 700;
    // y = −50 is above the row, yet the drag still moves the playhead.
    auto drag = mouse(400, -50);
    row->mouseDrag(drag);
    EXPECT_EQ(globPlayhead, 700);
    auto up = mouse(400, -50);
    row->mouseUp(up);
    globMouseTime = 900;
    // After the release a drag changes nothing: the playhead stays at 700 and no third seek is
    // logged.
    row->mouseDrag(drag);
    EXPECT_EQ(globPlayhead, 700);
    EXPECT_EQ(seeks, (std::vector<int32_t>{300, 700}));

    // An inactive row ignores presses.
    row->hide();
    auto hidden = mouse(100, 170);
    row->mouseDown(hidden);
    EXPECT_EQ(globPlayhead, 700);
}

TEST_F(MusicRowTest, TheFileDialogOffersWhatTheDecoderReadsAndLoadsTheChoice) {
    // A cancelled dialog.
    pushAction(ACTION_LOAD_MUSIC);
    row->update();
    kit::pollDialog();
    ASSERT_EQ(dialogs.size(), 1u);
    // Index 2 of the recorded argv carries the starting file name option.
    EXPECT_EQ(dialogs[0][2], "--filename=" + dir.path().string() + "/");
    const std::string& filter = dialogs[0][3];
    // The trailing space keeps one pattern from matching as the start of a longer one.
    for (const char* ext : {"*.wav ", "*.flac ", "*.ogg ", "*.mp3 ", "*.aiff "})
        EXPECT_NE(filter.find(ext), std::string::npos) << ext;
    for (const char* ext : {"*.m4a ", "*.wma ", "*.aac ", "*.raw "})
        EXPECT_EQ(filter.find(ext), std::string::npos) << ext << " is not read by the decoder";
    EXPECT_EQ(messages(), std::vector<std::string>{"Music loading cancelled."});

    // A chosen file loads and its folder is remembered.
    const fs::path other = dir / "sub" / "other.wav";
    fs::create_directories(other.parent_path());
    writeSine(other, 48000, 1.0);
    // The chosen path is returned followed by a newline, the way the runner's output arrives.
    answer = {true, 0, other.string() + "\n"};
    pushAction(ACTION_LOAD_MUSIC);
    row->update();
    kit::pollDialog();
    waveform->joinLoads();
    EXPECT_TRUE(waveform->isLoaded());
    EXPECT_EQ(waveform->getPath(), other);
    EXPECT_EQ(globMusicDir, other.parent_path());
}

TEST_F(MusicRowTest, TheButtonOpensTheDialogAlsoWhileLoadingAndAChoiceReplacesTheLoad) {
    gate.close(music, Stage::Started);
    waveform->loadMusic(music, false);
    // Waits until the thread is actually held at Started, so the press comes while the first load
    // is in progress.
    gate.waitFor(music, Stage::Started);

    const fs::path other = dir / "other.wav";
    writeSine(other, 48000, 2.0);
    answer = {true, 0, other.string() + "\n"};
    auto press = mouse(20, 170);
    row->mouseDown(press);
    kit::pollDialog();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(row->isDragging());
    gate.openAll();
    waveform->joinLoads();
    EXPECT_EQ(waveform->getPath(), other);
    // Two seconds at 48000 frames per second is 96000 frames, so the player holds the chosen file,
    // not the held one.
    EXPECT_EQ(waveform->getPlayer()->frames(), 96000u);

    // With music a press on the button's place sets the playhead instead.
    auto again = mouse(20, 170);
    // With music loaded, the same point acts as part of the row and starts a playhead drag instead
    // of opening a dialog.
    row->mouseDown(again);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(row->isDragging());
}

TEST_F(MusicRowTest, RemoveAndEscapeActions) {
    loadMusic();
    pushAction(ACTION_ESCAPE);
    row->update();
    EXPECT_TRUE(waveform->isLoaded());
    // takeAction returning true shows the Escape action was still queued after the row's update.
    EXPECT_TRUE(takeAction(ACTION_ESCAPE)) << "Escape stays queued for others while nothing loads";

    pushAction(ACTION_REMOVE_MUSIC);
    row->update();
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_EQ(globMusicLength, 0);

    // The load is held at its start so that the Escape below finds it still running.
    gate.close(music, Stage::Started);
    waveform->loadMusic(music, false);
    pushAction(ACTION_ESCAPE);
    row->update();
    EXPECT_FALSE(takeAction(ACTION_ESCAPE)) << "Escape abandons the load";
    EXPECT_FALSE(waveform->isLoading());
    gate.openAll();
    waveform->joinLoads();
    EXPECT_FALSE(waveform->isLoaded());
}

}  // namespace
}  // namespace bw::test
