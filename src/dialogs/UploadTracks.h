#pragma once
// The upload dialog's track list: one row per track group of the track list's active view. The
// current group (the one a bank choice uploads) is chosen by a click or with Up and Down; the names
// form one Tab order, top to bottom, wrapping around.
//
// The dialog's tracks window owns the content. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/ThreadCheck.h"
#include "ui/Content.h"

namespace bw {

class TrackList;
class UploadSelectTrack;

class UploadTracks : public Content {
public:
    UploadTracks(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList);

    void update() override;
    void resize() override;
    void keyDown(kit::KeyEvent& event) override;

    void rebuild();
    void layout();
    // Makes group 0 current when the view holds groups and none of them is selected.
    void ensureCurrentGroup();

    const std::vector<std::shared_ptr<UploadSelectTrack>>& getRows() const {
        return BW_ON_MAIN_THREAD(rows_);
    }

private:
    std::shared_ptr<TrackList> trackList_;
    std::vector<std::shared_ptr<UploadSelectTrack>> rows_;
    uint32_t rowCount_ = 0;
};

}  // namespace bw
