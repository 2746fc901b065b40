/*
 * Groups tracks into one timeline row that shares a name, device type, selection and header
 * handle. addTrack and duplicateTrack give every track the same target height: the row height,
 * divided among the tracks when the height is shared. update then animates the tracks toward that
 * height. setTop and offset stack the tracks and recompute the union bounds that the handle is
 * placed from. takeRedraw drains the redraw flags of the handle and the tracks, while hasChanged
 * compares against cached name, type and selection and drops every track's data caches when the
 * content changed.
 */
#include "model/TrackGroup.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <utility>

#include "core/Globals.h"
#include "utils/Geometry.h"

namespace bw {

namespace {

// Stays empty until setHeaderFactory installs a factory; a group built before that has no handle.
TrackGroup::HeaderFactory& headerFactory() {
    static TrackGroup::HeaderFactory factory;
    return factory;
}

}  // namespace

void TrackGroup::setHeaderFactory(HeaderFactory factory) {
    BW_ASSERT_MAIN_THREAD();
    headerFactory() = std::move(factory);
}

TrackGroup::TrackGroup(const kit::Rect* area, const kit::Rect* viewport)
    : viewport_(viewport), area_(area), sharedHeight_(globSharedHeight) {
    BW_ASSERT_MAIN_THREAD();
    // Made here, once every member it refers to exists.
    if (headerFactory()) handle_ = headerFactory()(bounds_, *viewport_, name_);
}

TrackGroup::TrackGroup(const kit::Rect* area, const kit::Rect* viewport, std::shared_ptr<Track> track)
    : TrackGroup(area, viewport) {
    BW_ASSERT_MAIN_THREAD();
    addTrack(std::move(track));
}

std::shared_ptr<TrackGroup> TrackGroup::clone() const {
    BW_ASSERT_MAIN_THREAD();
    // The device type is set after the tracks are added, so every cloned track takes the group's
    // type again; the current flag is not copied.
    auto copy = std::make_shared<TrackGroup>(area_, viewport_);
    for (const std::shared_ptr<Track>& t : tracks_) copy->addTrack(t->clone());
    copy->setName(name_);
    copy->setDeviceType(deviceType_);
    copy->setSelected(selected_);
    return copy;
}

float TrackGroup::trackHeight() const {
    BW_ASSERT_MAIN_THREAD();
    // Example: with a shared height and two tracks, each track gets half the row height; without
    // sharing, each gets the whole row.
    const float row = globTracksCollapsed ? COLLAPSED_ROW_HEIGHT : ROW_HEIGHT;
    if (!sharedHeight_ || tracks_.empty()) return row;
    return row / static_cast<float>(tracks_.size());
}

void TrackGroup::addTrack(std::shared_ptr<Track> track) {
    BW_ASSERT_MAIN_THREAD();
    track->setDeviceType(deviceType_);
    tracks_.push_back(std::move(track));
    // Animated: only the target changes, and update moves the heights toward it frame by frame.
    updateTrackHeights(true);
}

void TrackGroup::addTracks(const std::vector<std::shared_ptr<Track>>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    tracks_.insert(tracks_.end(), tracks.begin(), tracks.end());
    updateTrackHeights(true);
}

void TrackGroup::duplicateTrack() {
    BW_ASSERT_MAIN_THREAD();
    // Duplication needs exactly one track. The copy has no active element, and the heights are set
    // at once rather than animated.
    if (tracks_.size() != 1) return;
    std::shared_ptr<Track> copy = tracks_.front()->clone();
    copy->clearActiveElement();
    tracks_.push_back(std::move(copy));
    updateTrackHeights(false);
}

std::shared_ptr<Track> TrackGroup::getTrackA() const {
    BW_ASSERT_MAIN_THREAD();
    return tracks_.empty() ? nullptr : tracks_[0];
}

std::shared_ptr<Track> TrackGroup::getTrackB() const {
    BW_ASSERT_MAIN_THREAD();
    return tracks_.size() < 2 ? nullptr : tracks_[1];
}

std::shared_ptr<TrackCaches>& TrackGroup::getDataCaches() {
    BW_ASSERT_MAIN_THREAD();
    // at throws std::out_of_range on an empty group; the first track's slot stands for the whole
    // group.
    return tracks_.at(0)->getDataCaches();
}

void TrackGroup::setName(const std::string& name) {
    BW_ASSERT_MAIN_THREAD();
    name_ = name;
    if (handle_) {
        handle_->updateName();
        handle_->fitNameWidth();
    }
    redrawPending_ = true;
}

void TrackGroup::setDeviceType(const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    deviceType_ = type;
    for (const std::shared_ptr<Track>& t : tracks_) t->setDeviceType(type);
    if (handle_) handle_->setDeviceType(type);
}

void TrackGroup::setSelected(bool selected) {
    BW_ASSERT_MAIN_THREAD();
    selected_ = selected;
    // Clearing current also clears the current flag of every track.
    if (!selected) clearCurrent();
}

void TrackGroup::activate() {
    BW_ASSERT_MAIN_THREAD();
    current_ = true;
    selected_ = true;
}

void TrackGroup::clearCurrent() {
    BW_ASSERT_MAIN_THREAD();
    current_ = false;
    for (const std::shared_ptr<Track>& t : tracks_) t->clearCurrent();
}

void TrackGroup::selectAllElements() {
    BW_ASSERT_MAIN_THREAD();
    for (const std::shared_ptr<Track>& t : tracks_) t->selectAllElements();
    selected_ = true;
}

void TrackGroup::deselect() {
    BW_ASSERT_MAIN_THREAD();
    for (const std::shared_ptr<Track>& t : tracks_) t->deselect();
    selected_ = false;
    current_ = false;
}

void TrackGroup::layoutBounds() {
    BW_ASSERT_MAIN_THREAD();
    if (tracks_.empty()) {
        bounds_ = kit::Rect();
        return;
    }
    // Starts from the first rect so the union covers only the tracks, not an empty rectangle at
    // the origin.
    bounds_ = tracks_.front()->getRect();
    for (const std::shared_ptr<Track>& t : tracks_) bounds_ = utils::unite(bounds_, t->getRect());
}

void TrackGroup::setTop(float y) {
    BW_ASSERT_MAIN_THREAD();
    if (tracks_.empty()) return;
    // Each track uses its present height, even mid-animation. Example: y 0 and heights 40, 40 give
    // rects from area top to +40 and from +40 to +80.
    float top = area_->y1 + y;
    for (const std::shared_ptr<Track>& t : tracks_) {
        const float h = t->getHeight();
        t->setRect(kit::Rect(viewport_->x1, top, viewport_->x2, top + h));
        top += h;
    }
    layoutBounds();
    if (handle_) handle_->setPosition(bounds_.upperLeft());
}

void TrackGroup::offset(kit::vec2 delta) {
    BW_ASSERT_MAIN_THREAD();
    for (const std::shared_ptr<Track>& t : tracks_) t->setRect(t->getRect().offset(delta));
    layoutBounds();
    if (handle_) handle_->offset(delta);
}

const kit::Rect& TrackGroup::getBounds() {
    BW_ASSERT_MAIN_THREAD();
    // With no tracks, returns whatever bounds were last stored.
    if (!tracks_.empty()) layoutBounds();
    return bounds_;
}

float TrackGroup::getHeight() const {
    BW_ASSERT_MAIN_THREAD();
    float h = 0;
    for (const std::shared_ptr<Track>& t : tracks_) h += t->getHeight();
    return h;
}

bool TrackGroup::contains(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    if (tracks_.empty()) return false;
    kit::Rect u = tracks_.front()->getRect();
    for (const std::shared_ptr<Track>& t : tracks_) u = utils::unite(u, t->getRect());
    return u.contains(point);
}

void TrackGroup::updateTrackHeights(bool animated) {
    BW_ASSERT_MAIN_THREAD();
    const float h = trackHeight();
    for (const std::shared_ptr<Track>& t : tracks_) {
        t->setTargetHeight(h);
        if (!animated) t->setHeight(h);
    }
}

bool TrackGroup::isAnimating() const {
    BW_ASSERT_MAIN_THREAD();
    return std::any_of(tracks_.begin(), tracks_.end(), [](const std::shared_ptr<Track>& t) {
        return t->getHeight() != t->getTargetHeight();
    });
}

void TrackGroup::update() {
    BW_ASSERT_MAIN_THREAD();
    if (handle_) handle_->update();
    for (const std::shared_ptr<Track>& t : tracks_) t->animateHeight();
}

bool TrackGroup::takeRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // Every track's takeChanged is called, with no early exit, so all of their flags are cleared
    // in one call.
    if (handle_ && handle_->needsRedraw()) redrawPending_ = true;
    for (const std::shared_ptr<Track>& t : tracks_) {
        if (t->takeChanged()) redrawPending_ = true;
    }
    return std::exchange(redrawPending_, false);
}

bool TrackGroup::hasChanged() {
    BW_ASSERT_MAIN_THREAD();
    const bool nameChanged = name_ != cachedName_;
    cachedName_ = name_;
    bool contentChanged = nameChanged;
    // t->hasChanged() comes first so every track polls its elements, even after a change has been
    // found.
    for (const std::shared_ptr<Track>& t : tracks_) contentChanged = t->hasChanged() || contentChanged;
    if (contentChanged) {
        // Dropping the caches makes the show compiler generate the data anew on its next pass.
        for (const std::shared_ptr<Track>& t : tracks_) t->clearDataCaches();
    }
    const bool typeChanged = deviceType_ != cachedDeviceType_;
    cachedDeviceType_ = deviceType_;
    const bool selectionChanged = selected_ != cachedSelected_;
    cachedSelected_ = selected_;
    // A change of type or selection is reported, but it keeps the data caches.
    return contentChanged || typeChanged || selectionChanged;
}

}  // namespace bw
