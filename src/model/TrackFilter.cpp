/*
 * Implements the view's row lookups. contains and dropGroupsNotIn compare raw object addresses,
 * while rebuildIndices maps each row of the view to its position in the full list.
 */
#include "model/TrackFilter.h"

#include <algorithm>

#include "kit/ThreadCheck.h"

namespace bw {

namespace {

bool holds(const std::vector<TrackFilter::GroupPtr>& groups, const TrackGroup* group) {
    return std::any_of(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; });
}

}  // namespace

bool TrackFilter::contains(const TrackGroup* group) const {
    BW_ASSERT_MAIN_THREAD();
    return holds(groups, group);
}

void TrackFilter::dropGroupsNotIn(const std::vector<GroupPtr>& all) {
    BW_ASSERT_MAIN_THREAD();
    std::erase_if(groups, [&all](const GroupPtr& g) { return !holds(all, g.get()); });
}

void TrackFilter::rebuildIndices(const std::vector<GroupPtr>& all) {
    BW_ASSERT_MAIN_THREAD();
    groupIndices.clear();
    for (const GroupPtr& g : groups) {
        // std::find compares the shared pointers, so a row matches by the object it holds; if
        // `all` holds a row twice, the first position is recorded.
        const auto it = std::find(all.begin(), all.end(), g);
        if (it != all.end()) groupIndices.push_back(static_cast<int32_t>(it - all.begin()));
    }
}

}  // namespace bw
