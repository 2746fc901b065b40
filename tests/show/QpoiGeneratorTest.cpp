/*
 * Tests QpoiGenerator, which turns a track into a Qpoi script for a device key. The script is a
 * header of "*L" line count, "*X" and "*G" lines, then one block per gap and per element, closed
 * by "*E". Each block is a "*P" or "*p" line, a "*Z" count and colour runs, ended by "*K". The
 * static helpers are checked on their own, whole scripts go through takeSnapshot and getQpoiData,
 * and iQPOI::compileScript must accept the result. Background runs started with start and awaited
 * with waitIdle are checked for working on the track as it was at start, filling the track's
 * DataCacheList entry, reporting failures and running beside edits on the main thread.
 */
#include "show/QpoiGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "show/DataCache.h"
#include "show/DataCacheList.h"
#include "show/iQPOI.h"
#include "support/ShowTestSupport.h"

namespace bw {
namespace {

using test::ShowTestElement;

// Keeps empty lines, so the count can be compared with the line count the generator reports.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Builds a surface one pixel wide whose rows are the colours given from top to bottom.
kit::Surface column(const std::vector<kit::Surface::Pixel>& topToBottom, bool alpha = false) {
    kit::Surface s(1, static_cast<int>(topToBottom.size()), alpha);
    for (int y = 0; y < s.height(); ++y) s.setPixel(0, y, topToBottom[y]);
    return s;
}

// The surface is the given width by 2 rows in one colour, so every column is the single run
// "*2,0x090807"; the plain and limited scales are set equal.
ElementData elementData(int32_t start, int32_t end, double limitedMicros, int width, int32_t spacing = 0) {
    ElementData d;
    d.startTime = start;
    d.endTime = end;
    d.limitedScaleMicros = limitedMicros;
    d.scaleMicros = limitedMicros;
    d.spacing = spacing;
    d.surface = kit::Surface(width, 2, false);
    d.surface.fill({9, 8, 7, 255});
    return d;
}

class QpoiGeneratorTest : public test::ShowTest {
protected:
    // Builds a script on the calling thread from a snapshot and can return the line count the
    // generator reports.
    std::string build(const std::shared_ptr<Track>& track, const DeviceType& key,
                      int32_t* lineCount = nullptr) {
        int32_t count = 0;
        std::string script =
            QpoiGenerator::getQpoiData(QpoiGenerator::takeSnapshot(*track, key), key, nullptr, count);
        if (lineCount) *lineCount = count;
        return script;
    }

    static std::shared_ptr<ShowTestElement> element(int32_t start, int32_t end, int width = 2) {
        auto e = ShowTestElement::make(start, end);
        e->width = width;
        return e;
    }
};

// Runs are cut at 136 pixels, so 300 green gives 136, 136 and 28. Runs start from the bottom: red,
// red, blue, blue, blue from the top gives the 3 blue first. Pixels that differ only in alpha
// start a new run, although the colour written ignores alpha.
TEST_F(QpoiGeneratorTest, ColumnsAreWrittenBottomUpInRunsOfAtMost136) {
    const kit::Surface::Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    struct Case {
        const char* what;
        kit::Surface surface;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"300 of one colour", column(std::vector(300, green)),
         "*136,0x00FF00\n*136,0x00FF00\n*28,0x00FF00\n"},
        {"bottom row first", column({red, red, blue, blue, blue}), "*3,0x0000FF\n*2,0xFF0000\n"},
        {"alpha splits a run", column({{1, 2, 3, 255}, {1, 2, 3, 0}}, true), "*1,0x010203\n*1,0x010203\n"},
    };
    for (const Case& c : cases) {
        int32_t count = 0;
        const std::string text = QpoiGenerator::getColumnsData(c.surface, 0, 1, count);
        EXPECT_EQ(text, c.expected) << c.what;
        // The count returned always equals the number of lines written.
        EXPECT_EQ(count, static_cast<int32_t>(lines(text).size())) << c.what;
    }
    // Each channel is two uppercase hex digits after "0x".
    EXPECT_EQ(QpoiGenerator::toHexColor(0x12, 0xAB, 0x00), "0x12AB00");
}

// Each case gives a gap from previousEnd to nextStart. The 500 ms gap gives "*Z500" and one black
// column of the key's height: 200 pixels gives runs of 136 and 64. Code 4 adds "*X147" first, and
// 147 splits as 136 plus 11. A gap of zero or negative length gives no text.
TEST_F(QpoiGeneratorTest, GapBlocksAreOneBlackColumnPerMillisecond) {
    struct Case {
        const char* what;
        DeviceType key;
        int32_t nextStart, previousEnd;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"200 pixels: two lines", DeviceType(200), 1500, 1000,
         "*P1000\n*Z500\n*136,0x000000\n*64,0x000000\n*K\n"},
        {"136 pixels: one line", DeviceType(136), 1500, 1000, "*P1000\n*Z500\n*136,0x000000\n*K\n"},
        {"KX2: own resolution first", DeviceType(4), 1001, 1000,
         "*X147\n*P1000\n*Z1\n*136,0x000000\n*11,0x000000\n*K\n"},
        {"touching: nothing", DeviceType(136), 1000, 1000, ""},
        {"overlapping: nothing", DeviceType(136), 900, 1000, ""},
    };
    for (const Case& c : cases) {
        int32_t count = 0;
        const std::string text = QpoiGenerator::getGapData(c.nextStart, c.previousEnd, c.key, count);
        EXPECT_EQ(text, c.expected) << c.what;
        EXPECT_EQ(count, static_cast<int32_t>(lines(text).size())) << c.what;
    }
}

// "*Z" is the span divided by the column time: 100 ms at 1 ms per column gives 100, 10 ms at 3 ms
// gives 3, and 1 ms at 2 ms rounds to 0 and is raised to 1. In the second case, 10 slots less 4
// pattern columns leaves 6, so spacing 200 is cut to "*S6". In the "fill exactly" case the "*p"
// figure becomes 256000 × 10 ÷ 3 = 853333.
TEST_F(QpoiGeneratorTest, ElementBlocksStoreThePatternOnceWithColumnsAndSpacing) {
    const std::string column = "*2,0x090807\n";
    struct Case {
        const char* what;
        ElementData data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"pattern repeats with spacing", elementData(0, 100, 1000, 4, 2),
         "*p256000\n*Z100\n" + column + column + column + column + "*S2\n*K\n"},
        {"spacing held to the free columns", elementData(0, 10, 1000, 4, 200),
         "*p256000\n*Z10\n" + column + column + column + column + "*S6\n*K\n"},
        {"wider surface: first columns only, no spacing", elementData(0, 3, 1000, 50, 3),
         "*p256000\n*Z3\n" + column + column + column + "*K\n"},
        {"columns fill the span exactly", elementData(0, 10, 3000, 1), "*p853333\n*Z3\n" + column + "*K\n"},
        {"shorter than one column: one column", elementData(0, 1, 2000, 1),
         "*p256000\n*Z1\n" + column + "*K\n"},
    };
    for (const Case& c : cases) {
        int32_t count = 0;
        const std::string text = QpoiGenerator::getImageData(c.data, DeviceType(136), count);
        EXPECT_EQ(text, c.expected) << c.what;
        EXPECT_EQ(count, static_cast<int32_t>(lines(text).size())) << c.what;
    }
    // A KX2 block names the pattern's own height, whatever the prop's resolution.
    int32_t count = 0;
    // The first line, "*X2", is the 2-row surface's height, even though code 4 props are 147
    // pixels tall.
    EXPECT_EQ(lines(QpoiGenerator::getImageData(elementData(0, 1, 1000, 1), DeviceType(4), count))[0], "*X2");
}

// Elements 1000–2000 and 2000–3000 touch, so no gap lies between them. The 3000–9000 gap gives
// "*Z6000", and element 9000–12000 is clipped to the 10000 end, giving "*Z1000" and no closing
// gap. The 27 counted by "*L" include the "*L" line itself.
TEST_F(QpoiGeneratorTest, ScriptForAnImagePropHasGapsOnlyBetweenElementsAndEndsAtTheShowEnd) {
    setShowRange(0, 10000);
    auto track = makeTrack({element(1000, 2000), element(2000, 3000), element(9000, 12000)});
    int32_t lineCount = 0;
    const std::string script = build(track, DeviceType(136), &lineCount);

    const std::string red = "*136,0xFF0000\n";
    const std::string gap = "*136,0x000000\n*K\n";
    const std::string image = "*p256000\n*Z1000\n" + red + red + "*K\n";
    EXPECT_EQ(script,
              "*L00000027\n*X136\n*G2250\n"
              "*P1000\n*Z1000\n" +
                  gap + image + image + "*P1000\n*Z6000\n" + gap + image + "*E\n");
    EXPECT_EQ(lineCount, 27);
    EXPECT_EQ(lines(script).size(), 27u);
    const QpoiCompileResult compiled = iQPOI::compileScript(script);
    EXPECT_TRUE(compiled.ok()) << compiled.error;
}

// Code 4 with repeat on: "*J0" comes before "*E". Gap blocks and the 2-row element are preceded by
// "*X147", and the 50-row pattern by "*X50".
TEST_F(QpoiGeneratorTest, ScriptForAKx2PropNamesThePixelsPerColumnInEveryBlock) {
    setShowRange(500, 4000);
    globSeqRepeat = true;
    auto tall = element(1000, 2000);
    tall->pattern = kit::Surface(3, 50, false);
    auto track = makeTrack({tall, element(2500, 3000)}, DeviceType(4));
    const auto script = lines(build(track, DeviceType(4)));

    ASSERT_GE(script.size(), 4u);
    // After "*L", the total line count is padded with zeros to 8 digits.
    EXPECT_EQ(script.front(), "*L" + std::string(8 - std::to_string(script.size()).size(), '0') +
                                  std::to_string(script.size()));
    EXPECT_EQ(script[1], "*G2250");
    EXPECT_EQ(script[script.size() - 2], "*J0");
    EXPECT_EQ(script.back(), "*E");
    // Blocks: gap 500-1000, the tall element, gap, element, gap to the end; each opens with its "*X".
    std::vector<std::string> resolutions;
    for (size_t i = 0; i < script.size(); ++i) {
        // The line just before each "*P" or "*p" is taken as that block's resolution line.
        if (script[i][1] == 'P' || script[i][1] == 'p') resolutions.push_back(script[i - 1]);
    }
    EXPECT_EQ(resolutions, (std::vector<std::string>{"*X147", "*X50", "*X147", "*X147", "*X147"}));
    const QpoiCompileResult compiled = iQPOI::compileScript(build(track, DeviceType(4)));
    EXPECT_TRUE(compiled.ok()) << compiled.error;
}

// Every column height a prop of the device-type menu can have, the custom range included, resizes a
// picture taller than the column by ratios the picture resampler handles without its debug checks
// firing (they end the program). Fire.png of the image library is 100 x 200; a red ramp of that size
// stands in for it, plainly and with the transformations that resample again.
TEST_F(QpoiGeneratorTest, ImageTracksCompileForEveryResolutionOfTheMenu) {
    auto ramp = std::make_shared<kit::Surface>(100, 200, false);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 100; ++x) ramp->setPixel(x, y, {uint8_t(y), uint8_t(x), 0, 255});
    }
    // Makes an image element showing the ramp from 0 to 1000 ms with the given adjustments.
    auto image = [&](const ImgAdjustments& adjustments) {
        auto e = std::make_shared<ImgElement>();
        e->setImage(nullptr, 1, ramp, nullptr);
        e->setAdjustments(adjustments);
        e->setTimes(0, 1000);
        return e;
    };
    ImgAdjustments transformed;
    transformed.adjMirrorX = true;
    transformed.adjMirrorY = true;
    transformed.adjOffsetTop = 0.15f;
    transformed.adjOffsetBottom = -0.2f;
    transformed.adjRepeatV = 1.7;

    std::vector<DeviceType> keys;
    // The menu's codes, then custom code 3 at resolutions around 1, 100, 136, 400 and 512, each
    // built plain and with mirroring, offsets and vertical repeat.
    for (int32_t code : {48, 80, 72, 136, 200, 199, 4, 5, 6, 7, 8, 9, 32}) keys.emplace_back(code);
    for (int32_t resolution : {1, 2, 3, 7, 61, 99, 100, 101, 133, 137, 150, 255, 301, 399, 400, 511, 512}) {
        DeviceType custom(3);
        custom.resolution = resolution;
        keys.push_back(custom);
    }
    for (const DeviceType& key : keys) {
        SCOPED_TRACE("code " + std::to_string(key.type) + ", " + std::to_string(key.resolution) + " px");
        for (const ImgAdjustments& adjustments : {ImgAdjustments{}, transformed}) {
            auto track = makeTrack({image(adjustments)}, key);
            const std::string script = build(track, key);
            ASSERT_FALSE(script.empty());
            EXPECT_TRUE(iQPOI::compileScript(script).ok());
        }
    }
}

// The data of the 136-pixel poi against an independent reference: resampling keeps a linear ramp
// linear, so the first column, written bottom-up, holds the ramp's value at each LED's centre, and
// no LED differs from it by more than the rounding of the two passes.
TEST_F(QpoiGeneratorTest, ImageDataForA136PixelPoiFollowsTheRamp) {
    // Red rises with the row and blue falls with it, so each channel is linear in the row being
    // sampled.
    auto ramp = std::make_shared<kit::Surface>(10, 200, false);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 10; ++x) ramp->setPixel(x, y, {uint8_t(y), 0, uint8_t(199 - y), 255});
    }
    auto e = std::make_shared<ImgElement>();
    e->setImage(nullptr, 1, ramp, nullptr);
    e->setTimes(0, 1000);
    const DeviceType key(136);
    const std::vector<std::string> script = lines(build(makeTrack({e}, key), key));

    // The first element block: "*p", "*Z", then the runs of its first column.
    size_t at = 0;
    while (at < script.size() && script[at].rfind("*p", 0) != 0) ++at;
    ASSERT_LT(at + 2, script.size());
    std::vector<uint32_t> bottomUp;
    for (at += 2; bottomUp.size() < 136 && at < script.size(); ++at) {
        const std::string& run = script[at];
        const size_t comma = run.find(',');
        ASSERT_NE(comma, std::string::npos) << run;
        // Each run "*count,0xRRGGBB" adds count copies of its colour, until 136 LEDs are
        // collected.
        const int count = std::stoi(run.substr(1, comma - 1));
        const uint32_t color = static_cast<uint32_t>(std::stoul(run.substr(comma + 1), nullptr, 16));
        bottomUp.insert(bottomUp.end(), count, color);
    }
    ASSERT_EQ(bottomUp.size(), 136u);
    for (int led = 0; led < 136; ++led) {
        // Columns are written bottom-up, so LED 0 is row 135.
        const int row = 135 - led;
        // The clamped edges bend the ramp within the filter's reach.
        if (row < 3 || row > 132) continue;
        // Maps the centre of an output row into the 200 source rows: row 68 gives 68.5 × 200 ÷ 136
        // − 0.5 ≈ 100.24.
        const double expected = (row + 0.5) * 200.0 / 136.0 - 0.5;
        const int red = static_cast<int>(bottomUp[led] >> 16);
        const int blue = static_cast<int>(bottomUp[led] & 0xFF);
        EXPECT_NEAR(red, expected, 1.0) << "row " << row;
        EXPECT_NEAR(blue, 199 - expected, 1.0) << "row " << row;
    }
}

// An element that only starts at the range end gives no script and a message; a resolution of 600
// gives a composing error that names it.
TEST_F(QpoiGeneratorTest, NoScriptWithoutElementsOrForAPropNoneCanShow) {
    setShowRange(0, 1000);
    auto outside = makeTrack({element(1000, 2000)});
    EXPECT_EQ(build(outside, DeviceType(136)), "");
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"The track does not contain images"});

    DeviceType huge(136);
    huge.resolution = 600;  // more than a column buffer holds
    EXPECT_EQ(build(makeTrack({element(0, 500)}), huge), "");
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The show was not composed:");
    EXPECT_NE(messages[1].find("600 pixels per column"), std::string::npos) << messages[1];
}

// The figure is 256 for each started page of 65536 lines: 65537 lines start 2 pages, giving 512,
// and 0 lines give 0.
TEST_F(QpoiGeneratorTest, SizeFigureCountsStartedPagesOf65536Lines) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0},       {1, 256},      {65536, 256},
                                                            {65537, 512}, {131072, 512}, {131073, 768}};
    for (auto [lineCount, size] : cases)
        EXPECT_EQ(QpoiGenerator::getSizeFigure(lineCount), size) << lineCount;
}

// start reserves the entry with its bank right away. Deleting all elements and shrinking the range
// afterwards must not change the result, which equals the script built beforehand.
TEST_F(QpoiGeneratorTest, GenerationWorksOnTheTrackAsItWasWhenStarted) {
    setShowRange(0, 5000);
    auto track = makeTrack({element(1000, 2000), element(3000, 4000)});
    const DeviceType key(200);
    const std::string expected = build(track, key);
    takeMessages();

    std::shared_ptr<DataCache> entry;
    {
        QpoiGenerator generator(track);
        generator.start(key, 2);
        entry = generatedCachesOf(*track)->find(key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->getBank(), 2);
        // Edits after the start do not reach the run.
        track->selectAllElements();
        track->deleteSelectedElements();
        setShowRange(0, 100);
        // Waits inside the scope so that the run is complete before the generator is destroyed.
        generator.waitIdle();
        EXPECT_TRUE(generator.isDone());
    }
    EXPECT_TRUE(entry->isReady());
    EXPECT_EQ(entry->getQpoiData(), expected);
    // A script of 27 lines or so starts only one page, hence 256.
    EXPECT_EQ(entry->getSize(), 256);
    EXPECT_EQ(entry->getProgress(), -1);
    EXPECT_EQ(globStatusMessageQueue.drain().progressText, "Composing...");
}

// Elements render on several threads; one that fails still ends the run: the entry becomes ready with
// no script (never sent), and the first failing element in time order tells why.
TEST_F(QpoiGeneratorTest, AnElementThatFailsToRenderLeavesTheEntryReadyWithoutAScript) {
    setShowRange(0, 40000);
    Elements show;
    for (int32_t i = 0; i < 30; ++i) {
        auto e = element(i * 1000, i * 1000 + 500);
        if (i == 11 || i == 23) {
            e->onRender = [i] { throw std::runtime_error("element " + std::to_string(i) + " broke"); };
        }
        show.push_back(e);
    }
    auto track = makeTrack(show);
    const DeviceType key(136);
    takeMessages();
    {
        QpoiGenerator generator(track);
        generator.start(key, 0);
        generator.waitIdle();
    }
    const auto entry = generatedCachesOf(*track)->find(key);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isReady());
    EXPECT_EQ(entry->getQpoiData(), "");
    EXPECT_EQ(entry->getSize(), 0);
    EXPECT_EQ(entry->getProgress(), -1);
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"The show was not composed:", "element 11 broke"}));
}

TEST_F(QpoiGeneratorTest, ARunNeverFillsAnEntryReservedAfterTheListWasEmptied) {
    setShowRange(0, 5000);
    const DeviceType key(136);
    auto slow = element(1000, 2000);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    // The flag lives behind a shared_ptr so that every copy of the callback shares it; only the
    // first render blocks, signalling entry and then waiting for release.
    slow->onRender = [&entered, released, first = std::make_shared<bool>(true)] {
        if (*first) {
            *first = false;
            entered.set_value();
            released.wait();
        }
    };
    auto track = makeTrack({slow});
    QpoiGenerator stale(track);
    stale.start(key, 0);
    // Waits until the stale run is inside its render, so that the clear and the edits happen in
    // the middle of that run.
    entered.get_future().wait();

    // The track changes while the first run is held: its list is emptied and a new run starts.
    generatedCachesOf(*track)->clear();
    track->selectAllElements();
    track->deleteSelectedElements();
    track->insertElement(element(3000, 4000));
    const std::string current = build(track, key);
    QpoiGenerator fresh(track);
    fresh.start(key, 0);
    fresh.waitIdle();
    release.set_value();
    stale.waitIdle();

    // The released stale run neither fills the new entry nor adds one of its own: one entry holds
    // the current script.
    EXPECT_EQ(generatedCachesOf(*track)->size(), 1u);
    EXPECT_EQ(generatedCachesOf(*track)->getQpoiData(key), current);
}

// Several generators on one track while the main thread edits it, reads the cache list and the status
// queue, and empties the list: meant to be run under ThreadSanitizer as well.
TEST_F(QpoiGeneratorTest, GeneratorsRunBesideEditsOnTheMainThread) {
    setShowRange(0, 20000);
    Elements elements;
    for (int32_t t = 0; t < 20000; t += 1000) elements.push_back(element(t, t + 700, 8));
    auto track = makeTrack(elements);
    std::vector<std::unique_ptr<QpoiGenerator>> generators;
    // Four rounds of three keys start 12 runs; between rounds the main thread reads, drains the
    // status queue and moves every element by ±10 ms, 50 times.
    for (int round = 0; round < 4; ++round) {
        for (const DeviceType& key : {DeviceType(136), DeviceType(200), DeviceType(4)}) {
            generators.push_back(std::make_unique<QpoiGenerator>(track));
            generators.back()->start(key, round % 4);
        }
        for (int i = 0; i < 50; ++i) {
            generatedCachesOf(*track)->getMaxProgress();
            generatedCachesOf(*track)->getGeneratingBank();
            globStatusMessageQueue.drain();
            track->selectAllElements();
            track->moveSelectedElements(i % 2 ? 10 : -10);
            track->deselectAllElements();
        }
        // Clearing after round 2 leaves round 3's entries, which must be ready with a script at
        // the end.
        if (round == 2) generatedCachesOf(*track)->clear();
    }
    for (auto& g : generators) {
        g->waitIdle();
        EXPECT_TRUE(g->isDone());
    }
    for (const DeviceType& key : {DeviceType(136), DeviceType(200), DeviceType(4)}) {
        EXPECT_TRUE(generatedCachesOf(*track)->isReady(key));
        EXPECT_FALSE(generatedCachesOf(*track)->getQpoiData(key).empty());
    }
}

// Elements of every kind in turn, with gaps, and pictures of three shapes, some adjusted.
std::vector<std::shared_ptr<AbstractElement>> everyKindShow(int32_t& end) {
    std::vector<kit::SurfaceRef> pictures;
    for (const kit::ivec2& size : {kit::ivec2(8, 8), kit::ivec2(12, 6), kit::ivec2(20, 4)}) {
        auto s = std::make_shared<kit::Surface>(size.x, size.y, false);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                s->setPixel(x, y, {uint8_t(x * 7), uint8_t(y * 5), uint8_t((x ^ y) * 3), 255});
        pictures.push_back(s);
    }
    std::vector<std::shared_ptr<AbstractElement>> show;
    int32_t time = 0;
    for (int i = 0; i < 28; ++i) {
        const kit::Color c(float(i % 10) / 10, 0.5f, 1.0f - float(i % 7) / 7);
        std::shared_ptr<AbstractElement> e;
        switch (i % 7) {
            case 0:
                e = std::make_shared<KxSolidElement>(c);
                break;
            case 1:
                e = std::make_shared<KxGradientElement>(c, kit::Color(1, 0, 0));
                break;
            case 2:
                e = std::make_shared<KxFlashElement>(c, kit::Color(), 30 + i, 50 + 7 * i);
                break;
            case 3:
                e = std::make_shared<KxPulseElement>(c, 24 + i);
                break;
            case 4:
                e = std::make_shared<KxRainbowElement>(c, 200 + 31 * i);
                break;
            case 5:
                e = std::make_shared<KxDotsElement>(c, i % 5);
                break;
            default: {
                auto image = std::make_shared<ImgElement>();
                // Image elements fall at i = 6, 13, 20 and 27 and take pictures 0, 1, 2 and 0; the
                // odd ones, 13 and 27, are adjusted.
                image->setImage(nullptr, 0, pictures[size_t(i / 7) % pictures.size()], nullptr);
                if (i % 2)
                    image->setAdjustments(1.0f, true, false, false, false, 0.1f, -0.1f, 1.2f, 0.9f, 0.8f,
                                          0.1f, false, 0.3f);
                e = image;
            }
        }
        const int32_t duration = 700 + (i * 577) % 2500;
        e->setTimes(time, time + duration);
        time += duration + (i % 4 == 3 ? 400 : 0);
        show.push_back(e);
    }
    end = time;
    return show;
}

// 64-bit FNV-1a over the bytes, so that long outputs can be compared with fixed digests.
uint64_t fnv1a(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// The script the generator leaves in the cache (taken over, not copied) and hands to uploads compiles
// to the very bytes it did before the script stopped being copied on its way; the digests pin them.
TEST_F(QpoiGeneratorTest, CompiledBytesOfEveryKindAreUnchanged) {
    using namespace std::chrono_literals;
    // The compile time is fixed so that the compiled bytes, and so their digest, depend only on
    // the script.
    const iQPOI::Clock::time_point fixedTime{1700000000s + 123ms};
    int32_t end = 0;
    const auto show = everyKindShow(end);
    setShowRange(0, end);
    globSeqRepeat = true;
    struct Case {
        int32_t key;
        uint64_t scriptDigest, dataDigest;
    };
    for (const Case c : {Case{136, 13019417878497461133ull, 7256466817400045028ull},
                         Case{200, 6225445280908771714ull, 10159494036000527910ull},
                         // A 147-px hoop shrinks the pictures by a ratio that is not whole; these
                         // digests are those of the resize that keeps every such ratio exact.
                         Case{4, 3786669437298963497ull, 17979489836687692884ull}}) {
        SCOPED_TRACE(c.key);
        const DeviceType key(c.key);
        auto track = makeTrack(show, key);
        {
            QpoiGenerator generator(track);
            generator.start(key, 0);
            generator.waitIdle();
        }
        // The cache hands out its script as a shared pointer to a const string; it must equal a
        // fresh build on this thread.
        const std::shared_ptr<const std::string> script = generatedCachesOf(*track)->getQpoiScript(key);
        EXPECT_EQ(*script, build(track, key));
        const QpoiCompileResult compiled = iQPOI::compileScript(*script, fixedTime);
        ASSERT_TRUE(compiled.ok()) << compiled.error;
        EXPECT_EQ(fnv1a(*script), c.scriptDigest);
        EXPECT_EQ(fnv1a(compiled.data), c.dataDigest);
    }
}

}  // namespace
}  // namespace bw
