#pragma once
// Reading one value of a JSON tree with a default, for readers of files a user may have edited by hand.
// Any thread (distinct Json values and the logger may be used from any thread).

#include <exception>
#include <string_view>

#include "kit/Errors.h"
#include "kit/Json.h"

namespace bw::utils {

namespace detail {
// Logs "Failed to read atribute in " with the tree and the error; shared by every form of safeGet.
void logSafeGetFailure(const kit::Json& tree, const std::exception& e);
}  // namespace detail

// The value of the tree's child named key (letter case ignored), or def when there is none. The value
// is read from its text: a JSON boolean reads as "1" or "0", so for bool the numbers 1 and 0 act as true
// and false, and any other value (a text, another number, an array) reads as false. A conversion error
// of the kit is logged and gives def.
template <class T>
T safeGet(kit::Json tree, std::string_view key, T def) {
    if (!tree.has(key)) return def;
    try {
        return tree[key].as<T>();
    } catch (const kit::Error& e) {
        detail::logSafeGetFailure(tree, e);
        return def;
    }
}

}  // namespace bw::utils
