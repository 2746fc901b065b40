/*
 * FakeHandle returns test-set public fields from most of its getters; the firmware and device type
 * are fixed. setName both counts and stores the new name. UploadFixture gives each test a show
 * running from 0 to 10000 with nothing focused, builds track groups of type 136, and turns colours
 * into pixels for comparing drawn output.
 */
#pragma once
// Helpers of the upload dialog tests: a device handle whose state the test sets, and a drawing
// fixture that also builds track groups for a track list.

#include <memory>
#include <string>
#include <vector>

#include "comm/DeviceHandle.h"
#include "core/Globals.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "support/ShowTestSupport.h"
#include "support/DrawTestSupport.h"

namespace bw::test {

// A device as a row sees it. setName is counted, so a test sees whether anything reached the device.
class FakeHandle : public DeviceHandle {
public:
    std::string getName() override { return name; }
    std::string getFirmware() override { return "v1"; }
    std::string getResolutionText() override { return resolution; }
    DeviceType getDeviceType() override { return DeviceType(136); }
    int getProgress() override { return progress; }
    int getStatusCode() override { return status; }
    int getUploadBank() override { return bank; }
    bool isSelected() override { return selected; }
    bool isActive() override { return active; }
    bool isKx2() override { return kx2; }
    bool isSlave() override { return slave; }
    // A handle that is neither KX2 nor paired counts as QPOI, so a test sets only kx2 and slave.
    bool isQpoi() override { return !kx2 && !slave; }
    bool isOnline() override { return online; }
    void setName(const std::string& newName) override {
        ++renames;
        name = newName;
    }

    std::string name = "Prop";
    std::string resolution = "136";
    int progress = -1;
    int status = STATUS_READY;
    int bank = 0;
    bool selected = false;
    bool active = false;
    bool kx2 = false;
    bool slave = false;
    bool online = true;
    int renames = 0;
};

class UploadFixture : public DrawFixture {
protected:
    // The show span is set here, and the focus is cleared both here and in TearDown. A test that
    // leaves a field focused therefore cannot affect the next test.
    void SetUp() override {
        DrawFixture::SetUp();
        globShowStart = 0;
        globShowEnd = 10000;
        globFocusedId = -1;
    }
    void TearDown() override {
        globFocusedId = -1;
        DrawFixture::TearDown();
    }

    // Each group gets one track of device type 136 holding copies of the given elements, by
    // default one test element made with 0 and 500. The group is appended to the list and
    // returned, so a test can read its name after an edit.
    std::shared_ptr<TrackGroup> addGroup(TrackList& list, const std::string& name,
                                         const std::vector<std::shared_ptr<AbstractElement>>& elements = {
                                             ShowTestElement::make(0, 500)}) {
        auto track = std::make_shared<Track>(&area_, &viewport_, 0.0f);
        track->setDeviceType(DeviceType(136));
        track->setElementCopies(elements);
        auto group = std::make_shared<TrackGroup>(&area_, &viewport_);
        group->setName(name);
        group->addTracks({track});
        group->setDeviceType(DeviceType(136));
        list.getGroups().push_back(group);
        return group;
    }

    // Rounds each channel to a byte, for example 0.345 × 255 + 0.5 = 88.475, giving 88; alpha is
    // always 255.
    static kit::Surface::Pixel pixelOf(const kit::Color& c) {
        auto byte = [](float v) { return static_cast<uint8_t>(v * 255 + 0.5f); };
        return {byte(c.r), byte(c.g), byte(c.b), 255};
    }
    // Compares red, green and blue only, allowing 3 steps of difference per channel; alpha is
    // ignored.
    static bool near(kit::Surface::Pixel a, kit::Surface::Pixel b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 3) return false;
        return true;
    }

    // Passed to every track and group as their area and viewport.
    kit::Rect area_{0, 0, 2000, 800};
    kit::Rect viewport_{0, 0, 2000, 800};
    const kit::Rect parent_{0, 0, 256, 256};
};

}  // namespace bw::test
