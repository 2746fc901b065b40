/*
 * Builds, frame by frame, the spinning-prop drawings of the current track group for the Dynamic
 * preview. collectElements picks what to show: the active element, or the elements under the
 * playhead. planDrawing turns each picked element into a PropDrawing whose phase is the playhead
 * or the clock in turns, and draw renders that plan. needsRedraw marks the monitor dirty while
 * anything moves. collectElements writes beginAndEnd and planDrawing reads it, so each drawing is
 * built right after the collect call it belongs to.
 */
#include "timeline/AnimatedMonitor.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "timeline/PreviewRpm.h"
#include "timeline/PreviewViews.h"
#include "timeline/PropRenderers.h"

#include <algorithm>

namespace bw {

namespace {
// The device type code whose two channels are drawn as two halves of one ring.
constexpr int32_t TWO_CHANNEL_KX_CODE = 2;
}  // namespace

AnimatedMonitor::AnimatedMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 std::shared_ptr<TrackList> trackList,
                                 std::shared_ptr<PreviewSettings> settings)
    : UiComponent(parentRect, clipRect, offset, ALIGN_CENTER, ALIGN_MIDDLE),
      trackList(std::move(trackList)),
      settings(std::move(settings)),
      selfToken(std::make_shared<AnimatedMonitor*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    // The listener holds only a weak copy of the token, so once the monitor dies the lock fails
    // and the callback does nothing.
    std::weak_ptr<AnimatedMonitor*> token = selfToken;
    elementChangedListeners.add([token](bool editing) {
        if (auto self = token.lock()) (*self)->elementEditing = editing;
    });
    resize();
}

AnimatedMonitor::~AnimatedMonitor() = default;

void AnimatedMonitor::resize() {
    BW_ASSERT_MAIN_THREAD();
    // A null parent gives side 0, and the max keeps a negative width or height from making a
    // negative square; a 300 by 200 parent gives a 200 by 200 square.
    const float side = parentRect ? std::min(parentRect->width(), parentRect->height()) : 0;
    size = {0, 0, std::max(side, 0.0f), std::max(side, 0.0f)};
    updatePosition();
    dirty = true;
}

void AnimatedMonitor::update() {
    BW_ASSERT_MAIN_THREAD();
    followPreviewView(*this, cachedView, settings->previewMode,
                      [](int view) { return view == PREVIEW_VIEW_DYNAMIC; });
    // While the transport plays, following the playhead is switched back on every frame, so a
    // setFollowPlayhead(false) lasts only until the next update.
    if (globPlaying) followPlayhead = true;
    if (takeAction(ACTION_TOGGLE_PREVIEW_ANIMATION)) {
        settings->previewPlay = !settings->previewPlay;
        dirty = true;
    }
}

float AnimatedMonitor::getRpm() const {
    BW_ASSERT_MAIN_THREAD();
    return getPreviewRpm(*settings, trackList->getCurrentGroup());
}

void AnimatedMonitor::setRpm(float rpm) {
    BW_ASSERT_MAIN_THREAD();
    setPreviewRpm(*settings, trackList->getCurrentGroup(), rpm);
}

float AnimatedMonitor::toTurns(int64_t ms) const {
    BW_ASSERT_MAIN_THREAD();
    // Milliseconds times 1000 give microseconds, divided by the microseconds of one turn; with a
    // 500000 µs turn, 250 ms gives 250000 / 500000 = 0.5 turns. Double arithmetic keeps large
    // times exact enough.
    return static_cast<float>(static_cast<double>(ms) * 1000.0 / rpmToMicros(getRpm()));
}

std::shared_ptr<Track> AnimatedMonitor::currentTrack(int channel) const {
    BW_ASSERT_MAIN_THREAD();
    const auto group = trackList->getCurrentGroup();
    if (!group) return nullptr;
    // Channel 1 reaches track B only in a two-track group; any other group answers track A for
    // both channels.
    return channel == 1 && group->getTrackCount() == 2 ? group->getTrackB() : group->getTrackA();
}

AnimatedMonitor::ElementVector AnimatedMonitor::collectElements(int channel) {
    BW_ASSERT_MAIN_THREAD();
    ElementVector out;
    const auto track = currentTrack(channel);
    if (!track) return out;
    // Looping the active element has no begin or end to fade.
    if (!followPlayhead) {
        beginAndEnd = false;
        if (auto active = track->getActiveElement()) out.push_back(active);
        return out;
    }
    const int32_t playhead = globPlayhead;
    if (settings->previewPlay) {
        beginAndEnd = true;
        // An element stays one turn past its end, so that its trail can leave the ring.
        const int64_t turnMs = static_cast<int64_t>(rpmToMicros(getRpm()) / 1000);
        for (const auto& e : track->getElements()) {
            // The loop stops at the first element starting after the playhead, which relies on the
            // track listing its elements in start order.
            if (e->startTime > playhead) break;
            // endTime is widened before the turn is added. With an element from 1000 to 3000 and a
            // 500 ms turn, playhead 3499 keeps it and 3500 drops it.
            if (playhead < static_cast<int64_t>(e->endTime) + turnMs) out.push_back(e);
        }
    } else {
        beginAndEnd = false;
        // With previewPlay off, only the first element whose half-open span [start, end) holds the
        // playhead is shown.
        for (const auto& e : track->getElements()) {
            if (e->startTime <= playhead && playhead < e->endTime) {
                out.push_back(e);
                break;
            }
        }
    }
    return out;
}

size_t AnimatedMonitor::countElements() {
    BW_ASSERT_MAIN_THREAD();
    // Each collect call also rewrites beginAndEnd.
    return collectElements(0).size() + collectElements(1).size();
}

std::vector<PropDrawing> AnimatedMonitor::planDrawing() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<PropDrawing> plan;
    if (!trackList->getCurrentGroup()) return plan;
    const float phase = followPlayhead ? toTurns(globPlayhead) : toTurns(clock());
    const DeviceType dt = trackList->getCurrentDeviceType();
    // Following the playhead ignores editing; the looped active element stands still while an
    // option panel edits it.
    const bool animate = followPlayhead ? settings->previewPlay : settings->previewPlay && !elementEditing;
    const float rpm = getRpm();

    // Reads beginAndEnd by reference, so it takes the value set by the collectElements call just
    // before it in each branch.
    auto base = [&](const std::shared_ptr<AbstractElement>& e) {
        PropDrawing d;
        d.element = e;
        d.rect = bounds;
        d.resolution = dt.resolution;
        d.offset = phase;
        d.startOffset = toTurns(e->startTime);
        d.endOffset = toTurns(e->endTime);
        d.animate = animate;
        d.beginAndEnd = beginAndEnd;
        // The pattern in the columns the device can show: the limited column time and the period
        // and gap widths that keep their durations at it.
        const double micros = e->getScaleMicros(dt);
        const double limited = e->getLimitedScaleMicros(dt);
        d.C = static_cast<float>(limited);
        // Scaling by micros / limited keeps each duration. For example, with micros 100, width 10
        // and limited 200, W is 5, and C × W = 200 × 5 = 100 × 10 as before.
        d.W = static_cast<float>(micros * e->getPatternWidth(dt) / limited);
        d.S = static_cast<float>(micros * e->spacing / limited);
        return d;
    };

    // A hoop shows track A's elements only, with no canPlayOn filter, on a circle of the pivot
    // ratio.
    if (dt.getVisualization() == VisualizationType::Hoop) {
        const ElementVector elements = collectElements(0);
        for (const auto& e : elements) {
            PropDrawing d = base(e);
            d.kind = PropDrawing::Kind::HoopAnimated;
            d.radius = static_cast<float>(dt.getPivotRatio());
            d.rpm = rpm;
            plan.push_back(d);
        }
    } else if (dt.type == TWO_CHANNEL_KX_CODE) {
        for (int channel = 0; channel < 2; ++channel) {
            const ElementVector elements = collectElements(channel);
            for (const auto& e : elements) {
                if (!e->canPlayOn(dt)) continue;
                PropDrawing d = base(e);
                d.kind = PropDrawing::Kind::PoiRing;
                d.radius = static_cast<float>(dt.getStripRatio());
                d.rpm = getPreviewPoiRpm(*settings);
                // The two-channel ring replaces the limited values from base with the plain scale,
                // spacing and width, and turns at the preview poi speed.
                d.C = static_cast<float>(e->getScaleMicros(dt));
                d.S = static_cast<float>(e->spacing);
                d.W = static_cast<float>(e->getPatternWidth(dt));
                // Channel 0 draws the upper half, channel 1 the lower.
                d.upperHalf = channel == 0;
                d.lowerHalf = channel == 1;
                plan.push_back(d);
            }
        }
    } else {
        const ElementVector elements = collectElements(0);
        for (const auto& e : elements) {
            if (!e->canPlayOn(dt)) continue;
            PropDrawing d = base(e);
            d.kind = PropDrawing::Kind::PoiRing;
            d.radius = static_cast<float>(dt.getStripRatio());
            d.rpm = rpm;
            plan.push_back(d);
        }
    }
    return plan;
}

void AnimatedMonitor::draw() {
    BW_ASSERT_MAIN_THREAD();
    // Hidden, no plan is built, so beginAndEnd keeps its last value.
    if (!isVisible()) return;
    for (const PropDrawing& d : planDrawing()) renderPropDrawing(d);
}

bool AnimatedMonitor::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    if (isVisible()) {
        // The looped active element animates every frame.
        const auto a = currentTrack(0);
        const auto b = currentTrack(1);
        const bool hasActive = (a && a->hasActiveElement()) || (b && b->hasActiveElement());
        if (hasActive && !followPlayhead && settings->previewPlay) dirty = true;
        if (globPlaying && settings->previewPlay) {
            // One more frame after the last element left, so that it is cleared.
            const uint64_t n = countElements();
            if (n > 0 || previousCount > 0) dirty = true;
            previousCount = n;
        }
        // Scrubbing with the transport stopped redraws the elements under the new playhead.
        if (changes.playheadMoved() && !globPlaying && settings->previewPlay && followPlayhead) dirty = true;
        if (changes.modelChanged(*trackList, trackList->getCurrentGroupIndex())) dirty = true;
    }
    // The checks above only set dirty; the answer itself comes from UiComponent::needsRedraw.
    return UiComponent::needsRedraw();
}

}  // namespace bw
