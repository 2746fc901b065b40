#pragma once
// The show compiler as the device layer sees it. Compiling a Qpoi show script into the bytes a prop
// stores, and making a show identifier, belong to show compilation, a layer above the devices; the
// application installs both here once at start-up, before any device connects.
//
// Any thread.

#include <cstdint>
#include <functional>
#include <string>

namespace bw {

class ShowCompiler {
public:
    struct Result {
        std::string data;   // the compiled show (its first eight bytes are its identifier); empty on failure
        std::string error;  // why the compilation failed
    };
    using Compile = std::function<Result(const std::string& script)>;
    using MakeUid = std::function<std::string(uint32_t kind)>;

    // Kinds of show identifier.
    static constexpr uint32_t UID_KIND_ZEQ = 10;

    // Installs the compiler and the identifier maker (empty functions remove them).
    static void install(Compile compile, MakeUid makeUid = {});
    // The compiled show; without an installed compiler, an error.
    static Result compile(const std::string& script);
    // Eight lower-case hexadecimal digits identifying a new show of the kind; "" without a maker.
    static std::string makeUidText(uint32_t kind);
};

}  // namespace bw
