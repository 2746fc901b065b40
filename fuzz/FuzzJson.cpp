// The JSON reader and writer: whatever parses is written as text that parses again, and writing that
// again gives the same text, so no value can make a saved file unreadable.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "kit/Errors.h"
#include "kit/Json.h"

namespace {

// Reads every value the way the program's readers do, down to a small depth.
void touch(const kit::Json& node, int depth) {
    (void)node.text();
    (void)node.as<double>();
    (void)node.as<float>();
    (void)node.as<int32_t>();
    (void)node.as<bool>();
    if (depth == 0) return;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = it.key();
        touch(*it, depth - 1);
        if (!key.empty()) (void)node.has(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::Json doc;
    try {
        doc = kit::Json::parse(bw::fuzz::text(data, size));
    } catch (const kit::JsonParseError&) {
        return 0;
    }
    touch(doc, 4);
    // A container without members is written as null, by the documents' rule; as a root that is no
    // document. No file of the program has an empty root.
    if (doc.empty()) {
        bw::fuzz::require(doc.write() == "null", "an empty root is not written as null");
        return 0;
    }
    const std::string written = doc.write();
    kit::Json again;
    try {
        again = kit::Json::parse(written);
    } catch (const kit::JsonParseError&) {
        bw::fuzz::require(false, "a written document does not parse");
    }
    bw::fuzz::require(again.write() == written, "a document written twice changes");
    bw::fuzz::require(kit::Json::parse(doc.compact()).write() == written, "the compact form differs");
    return 0;
}
