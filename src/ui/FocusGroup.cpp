#include "ui/FocusGroup.h"

#include "kit/ThreadCheck.h"
#include "ui/Focusable.h"

namespace bw {

std::shared_ptr<FocusGroup> FocusGroup::create() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<FocusGroup>();
}

void FocusGroup::add(const std::shared_ptr<Focusable>& member) {
    BW_ASSERT_MAIN_THREAD();
    if (member) members_.push_back(member);
}

std::vector<std::shared_ptr<Focusable>> FocusGroup::getMembers() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<Focusable>> live;
    live.reserve(members_.size());
    for (const auto& m : members_)
        if (auto p = m.lock()) live.push_back(std::move(p));
    return live;
}

void FocusGroup::focusNext() {
    BW_ASSERT_MAIN_THREAD();
    // The references keep every member alive while blur and focus run, whatever they do.
    const auto members = getMembers();
    const size_t n = members.size();
    for (size_t i = 0; i < n; ++i) {
        if (!members[i]->isFocused()) continue;
        // The old field commits its value before the next one takes the keyboard.
        members[i]->blur();
        members[(i + 1) % n]->focus();
        return;
    }
}

void FocusGroup::focusPrevious() {
    BW_ASSERT_MAIN_THREAD();
    const auto members = getMembers();
    if (members.empty()) return;
    Focusable* prev = members.back().get();
    for (const auto& m : members) {
        if (m->isFocused()) {
            m->blur();
            prev->focus();
            return;
        }
        prev = m.get();
    }
}

}  // namespace bw
