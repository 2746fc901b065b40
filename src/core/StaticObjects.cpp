#include "core/StaticObjects.h"

#include <utility>
#include <vector>

namespace bw {
namespace {

// A function-local static, so that registering from another file's static initialiser is safe.
std::vector<std::function<void()>>& releasers() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void registerGlStatic(std::function<void()> release) {
    if (release) releasers().push_back(std::move(release));
}

void releaseGlStatics() {
    // By index: a release function may register another (which then runs at the next release).
    auto& list = releasers();
    for (size_t i = list.size(); i > 0; --i) {
        auto release = list[i - 1];
        release();
    }
}

}  // namespace bw
