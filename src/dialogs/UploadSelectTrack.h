#pragma once
// The upload dialog's row of one track group: the group's prop code, or while its show data are
// generated the generation progress in the colour of the bank they are for; a click makes the group
// current (the timeline sees the same current group); the name field renames the group.
//
// The track list of the dialog owns the row; the row keeps the group it was made for, so a list that
// changed under it still renames the group the user saw. Main thread only.

#include <cstddef>
#include <memory>

#include "dialogs/UploadSelectHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

class TrackGroup;
class TrackList;

class UploadSelectTrack : public UploadSelectHandle {
public:
    static constexpr int MAX_NAME_LENGTH = 50;

    UploadSelectTrack(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                      std::size_t index, std::shared_ptr<TrackList> trackList);

    bool isCurrent() override;
    bool isSelected() override { return BW_ON_MAIN_THREAD(false); }
    int getBank() override;
    int getProgress() override;
    void select() override;
    void commitName() override;
    std::string getFullName() override;
    std::string getShortCode() override;
    void drawLabel(const kit::ColorA& color) override;

    const std::shared_ptr<TrackGroup>& getGroup() const { return BW_ON_MAIN_THREAD(group_); }

private:
    std::shared_ptr<TrackList> trackList_;
    std::size_t index_;
    std::shared_ptr<TrackGroup> group_;  // may be empty when the index was out of range
};

}  // namespace bw
