#pragma once
// The shared default element of one kind, which the option panels and the element libraries start
// from: the same object while anybody holds it, and a new default-made one once nobody does, so an
// unused default costs nothing and an edit of a held one is seen by every holder. Main thread only
// (the slot that remembers it is not guarded).

#include <memory>

#include "kit/ThreadCheck.h"

namespace bw {

template <class Element>
std::shared_ptr<Element> sharedDefault() {
    BW_ASSERT_MAIN_THREAD();
    static std::weak_ptr<Element> shared;
    std::shared_ptr<Element> element = shared.lock();
    if (!element) {
        element = std::make_shared<Element>();
        shared = element;
    }
    return element;
}

}  // namespace bw
