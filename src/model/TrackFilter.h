#pragma once
// One named view of the track list: the rows it shows, in its own order. The view shares the row
// objects with the list; groupIndices mirrors them as positions in the list's row vector, which is
// what the project file and the undo history keep of a view.
//
// Main thread only; the debug build checks its methods. A save's snapshot keeps copies whose name
// and groupIndices the save thread reads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/TrackGroup.h"

namespace bw {

class TrackFilter {
public:
    using GroupPtr = std::shared_ptr<TrackGroup>;

    TrackFilter() = default;
    explicit TrackFilter(std::string viewName) : name(std::move(viewName)) {}

    // True when the view shows this row (by identity).
    bool contains(const TrackGroup* group) const;
    // Drops every row that `all` does not hold, keeping the order of the rest.
    void dropGroupsNotIn(const std::vector<GroupPtr>& all);
    // Refills groupIndices with the position in `all` of each row of the view; a row that `all`
    // does not hold adds no entry.
    void rebuildIndices(const std::vector<GroupPtr>& all);

    std::string name;
    std::vector<GroupPtr> groups;
    std::vector<int32_t> groupIndices;
};

}  // namespace bw
