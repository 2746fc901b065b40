/*
 * Turns compiler type names into readable ones with the C++ ABI demangler, giving back the input
 * when demangling fails.
 */
#include "kit/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kit {

std::string demangle(const char* mangled) {
    if (!mangled) return {};
    int status = 0;
    // The demangler allocates its result with malloc; the unique_ptr frees it on every path.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return (status == 0 && text) ? std::string(text.get()) : std::string(mangled);
}

std::string typeName(const std::exception& e) {
    return demangle(typeid(e).name());
}

}  // namespace kit
