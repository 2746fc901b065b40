/*
 * Tests the rows of the upload dialog: how a track row fills with upload progress, how a device
 * row's colours and label follow its status, which devices may be renamed and when a name reaches
 * the device, how track names are committed, and how the keyboard and mouse move between track
 * groups. Each test builds its rows over the fixture's parent rectangle or track area and sends
 * them events made by the key, press and type helpers. It then checks the FakeHandle fields, the
 * track groups' names or the pixels that were drawn.
 */
#include "dialogs/UploadSelectHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UploadTestSupport.h"
#include "core/Colors.h"
#include "dialogs/UploadSelectDevice.h"
#include "dialogs/UploadSelectTrack.h"
#include "dialogs/UploadTracks.h"
#include "show/DataCacheList.h"
#include "ui/FocusGroup.h"

namespace bw::test {
namespace {

// Builds a key event whose character is the key code itself for codes below 128; codes of 128 and
// above carry no character.
kit::KeyEvent key(int code, unsigned mods = 0) {
    return kit::KeyEvent(code, code < 128 ? static_cast<char32_t>(code) : 0, mods);
}
// Builds a left-button press at the point cut down to whole pixels, adding the left-button flag to
// any modifiers the caller gives.
kit::MouseEvent press(kit::vec2 at, unsigned mods = 0) {
    return kit::MouseEvent(kit::Button::Left, {static_cast<int>(at.x), static_cast<int>(at.y)},
                           mods | kit::mod::Left);
}
// Sends each byte as a key event with code 0 and no modifiers, so the row sees typed text and not
// a key. Multi-byte text therefore arrives as separate bytes.
void type(UploadSelectHandle& row, const std::string& text) {
    for (char c : text) {
        kit::KeyEvent e(0, static_cast<char32_t>(c), 0);
        row.keyDown(e);
    }
}

using UploadRowsTest = UploadFixture;

// Progress 50 on bank 1 should fill about half the row in COLOR_BANK_2, covering the label box
// too, and leave the rest in the row's normal grey.
TEST_F(UploadRowsTest, TrackProgressFillsItsShareInTheBankColourWithBlackTextsOverIt) {
    TrackList list;
    auto group = addGroup(list, "Spin");
    // The list lives on the stack, so it is wrapped with a deleter that does nothing; the row can
    // share it without freeing it, but the list must outlive the row.
    UploadSelectTrack row(&parent_, &parent_, {0, 20}, 0,
                          std::shared_ptr<TrackList>(&list, [](TrackList*) {}));
    const DeviceType key(136);
    const auto caches = dataCachesOf(*group->getTrackA());
    caches->reserve(key);
    caches->setBank(key, 1);
    caches->setProgress(key, 50);

    // The test reads isInProgress and draws only after update has run.
    row.update();
    EXPECT_TRUE(row.isInProgress());
    row.draw();
    kit::Surface s = render();
    const auto blue = pixelOf(COLOR_BANK_2);
    // The normal row grey, which also appears as the device row's normal background in the next
    // test.
    const auto grey = pixelOf({0.345f, 0.345f, 0.345f});
    EXPECT_TRUE(near(s.pixel(2, 21), blue));    // the label box is filled too
    EXPECT_TRUE(near(s.pixel(97, 21), blue));   // just left of the middle
    EXPECT_TRUE(near(s.pixel(101, 21), grey));  // just right of it
    EXPECT_TRUE(near(s.pixel(196, 37), grey));
    // The label reads "50%": black glyph pixels inside the filled label box, no white ones.
    int black = 0, white = 0;
    // Scans the label box, x 0 to 26 and y 20 to 38. It counts pixels whose channels are all below
    // 40 as black and all above 220 as white; more than 5 black and none white shows a black
    // label.
    for (int y = 20; y < 39; ++y)
        for (int x = 0; x < 27; ++x) {
            const auto p = s.pixel(x, y);
            if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++black;
            if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++white;
        }
    EXPECT_GT(black, 5);
    EXPECT_EQ(white, 0);
}

// Table-driven: each case gives a status, the selected and active flags, the three colours the row
// should pick and the label it should show.
TEST_F(UploadRowsTest, DeviceRowColoursAndLabelsFollowTheStatus) {
    struct Case {
        const char* what;
        int status;
        bool selected;
        bool active;
        kit::ColorA background;
        kit::ColorA labelBox;
        kit::ColorA text;
        const char* label;  // nullptr: an icon is shown
    };
    const kit::ColorA normal{0.345f, 0.345f, 0.345f, 1}, black{0, 0, 0, 1}, white{1, 1, 1, 1};
    const kit::ColorA chosen{0.75f, 0.75f, 0.75f, 1};
    // The "uploading" case uses 30 as its status: a progress value, which the row shows as "30%".
    const Case cases[] = {
        {"ready", DeviceHandle::STATUS_READY, false, false, normal, black, white, "136"},
        {"active", DeviceHandle::STATUS_READY, true, true, white, white, black, "136"},
        {"selected", DeviceHandle::STATUS_READY, true, false, chosen, chosen, black, "136"},
        {"waiting", DeviceHandle::STATUS_WAITING, false, false, normal, normal, white, nullptr},
        {"error", DeviceHandle::STATUS_ERROR, false, false, normal, black, white, nullptr},
        {"not available", DeviceHandle::STATUS_OFFLINE, false, false, normal, black,
         kit::ColorA{0.159f, 0.159f, 0.159f, 1}, "136"},
        {"not available, selected", DeviceHandle::STATUS_OFFLINE, true, false, chosen, chosen,
         kit::ColorA{0.442f, 0.442f, 0.458f, 1}, "136"},
        {"uploading", 30, false, false, normal, normal, white, "30%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto handle = std::make_shared<FakeHandle>();
        handle->status = c.status;
        handle->selected = c.selected;
        handle->active = c.active;
        // Status values up to 100 are also copied into progress; larger ones leave progress at -1.
        if (c.status <= 100) handle->progress = c.status;
        UploadSelectDevice row(&parent_, &parent_, {0, 0}, handle);
        row.update();
        const auto colors = row.getColors();
        EXPECT_EQ(colors.background, c.background);
        EXPECT_EQ(colors.labelBox, c.labelBox);
        EXPECT_EQ(colors.text, c.text);
        // The label is compared only for cases that name one; a null label means an icon is drawn
        // instead.
        row.drawLabel(colors.text);
        if (c.label) {
            EXPECT_EQ(row.getLabelText(), c.label);
        }
    }
}

// A double-click starts editing only for a KX2 prop or a paired prop that is online. A handle with
// neither flag set counts as QPOI and is never renamed.
TEST_F(UploadRowsTest, OnlyKx2PropsAndPairedPropsInRangeCanBeRenamed) {
    struct Case {
        const char* what;
        bool kx2;
        bool slave;
        bool online;
        bool renamable;
    };
    const Case cases[] = {
        {"QPOI", false, false, true, false},
        {"KX2", true, false, true, true},
        {"paired, in range", false, true, true, true},
        {"paired, out of range", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto handle = std::make_shared<FakeHandle>();
        handle->kx2 = c.kx2;
        handle->slave = c.slave;
        handle->online = c.online;
        UploadSelectDevice row(&parent_, &parent_, {0, 0}, handle);
        kit::MouseEvent click = press({100, 10});
        row.mouseDoubleClick(click);
        EXPECT_EQ(row.isEditing(), c.renamable);
    }
}

// Pressing Enter without typing must not call setName. After "Right" is typed, exactly one rename
// goes out and editing ends.
TEST_F(UploadRowsTest, DeviceNameIsSentOnlyWhenChanged) {
    auto handle = std::make_shared<FakeHandle>();
    handle->kx2 = true;
    handle->name = "Left";
    UploadSelectDevice row(&parent_, &parent_, {0, 0}, handle);
    kit::MouseEvent click = press({100, 10});
    row.mouseDoubleClick(click);
    kit::KeyEvent enter = key(kit::key::Return);
    row.keyDown(enter);
    EXPECT_EQ(handle->renames, 0);

    row.mouseDoubleClick(click);
    // The name ends up as "Right", not "LeftRight", so the typed text replaces the whole name.
    type(row, "Right");
    kit::KeyEvent enterAgain = key(kit::key::Return);
    row.keyDown(enterAgain);
    EXPECT_EQ(handle->renames, 1);
    EXPECT_EQ(handle->name, "Right");
    EXPECT_FALSE(row.isEditing());
}

TEST_F(UploadRowsTest, TrackNamesCommitAsTypedAndLongNamesAreNeverCutByTheDisplay) {
    auto list = std::make_shared<TrackList>();
    // Forty-five wide glyphs, far wider than the name field, so the row must shorten the name when
    // it shows it.
    const std::string longName(45, 'W');  // far wider than the row
    auto first = addGroup(*list, "First");
    auto second = addGroup(*list, longName);
    UploadTracks tracks(&area_, &viewport_, list);
    tracks.show();
    const auto& rows = tracks.getRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1]->getNameField()->getText(), longName);  // shortened for display

    // An empty name is taken as it is.
    kit::MouseEvent click = press(rows[0]->getBounds().center());
    rows[0]->mouseDoubleClick(click);
    kit::KeyEvent backspace = key(kit::key::Backspace);
    // One backspace empties the name because opening the field selects all of it. The empty name
    // is then committed as it is.
    rows[0]->keyDown(backspace);
    kit::KeyEvent enter = key(kit::key::Return);
    rows[0]->keyDown(enter);
    EXPECT_EQ(first->getName(), "");

    // Opening the long name and leaving it unchanged keeps it whole.
    click = press(rows[1]->getBounds().center());
    rows[1]->mouseDoubleClick(click);
    // While editing, the field holds the full name, not the shortened one shown before.
    EXPECT_EQ(rows[1]->getNameField()->getText(), longName);
    kit::KeyEvent enterAgain = key(kit::key::Return);
    rows[1]->keyDown(enterAgain);
    EXPECT_EQ(second->getName(), longName);
    // A press elsewhere after the edit has ended commits nothing more.
    kit::MouseEvent elsewhere = press({1000, 700});
    // A press after the edit has ended must not commit the field's text again.
    rows[1]->mouseDown(elsewhere);
    EXPECT_EQ(second->getName(), longName);
}

// Tab from the last row commits its edit and wraps round to the first row. Shift+Tab from the
// first row wraps back to the last one.
TEST_F(UploadRowsTest, TabInTheLastTrackNameCommitsItAndOpensTheFirst) {
    auto list = std::make_shared<TrackList>();
    auto a = addGroup(*list, "A");
    addGroup(*list, "B");
    auto c = addGroup(*list, "C");
    UploadTracks tracks(&area_, &viewport_, list);
    tracks.show();
    const auto& rows = tracks.getRows();
    kit::MouseEvent click = press(rows[2]->getBounds().center());
    rows[2]->mouseDoubleClick(click);
    type(*rows[2], "X");  // the whole name was selected: it is replaced
    kit::KeyEvent tab = key(kit::key::Tab);
    tracks.keyDown(tab);
    EXPECT_TRUE(tab.handled());
    EXPECT_EQ(c->getName(), "X");
    EXPECT_FALSE(rows[2]->isEditing());
    EXPECT_TRUE(rows[0]->isEditing());

    // Leaving row 0 with Shift+Tab commits its name unchanged, so "A" stays "A".
    kit::KeyEvent backTab = key(kit::key::Tab, kit::mod::Shift);
    tracks.keyDown(backTab);
    EXPECT_TRUE(rows[2]->isEditing());
    EXPECT_EQ(a->getName(), "A");  // opened and left unchanged
}

TEST_F(UploadRowsTest, UpAndDownMoveTheCurrentGroupWithinTheView) {
    auto list = std::make_shared<TrackList>();
    for (const char* name : {"A", "B", "C"}) addGroup(*list, name);
    UploadTracks tracks(&area_, &viewport_, list);
    tracks.show();
    struct Step {
        int code;
        int current;
    };
    // With three groups the current index starts at 0, and Up and Down are clamped to the ends.
    // Trace: Up 0, Up 0, Down 1, Down 2, Down stays 2, Up 1.
    const Step steps[] = {{kit::key::Up, 0},   {kit::key::Up, 0},   {kit::key::Down, 1},
                          {kit::key::Down, 2}, {kit::key::Down, 2}, {kit::key::Up, 1}};
    for (const Step& step : steps) {
        kit::KeyEvent e = key(step.code);
        tracks.keyDown(e);
        EXPECT_EQ(list->getCurrentGroupIndex(), step.current);
    }
    // Pressing on row 0 through the track list makes group 0 current again.
    kit::MouseEvent click = press(tracks.getRows()[0]->getBounds().center());
    tracks.mouseDown(click);
    EXPECT_EQ(list->getCurrentGroupIndex(), 0);
}

}  // namespace
}  // namespace bw::test
