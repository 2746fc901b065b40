#pragma once
// An in-memory KX prop for the configurator's tests, and a full KX2 parameter layout to fill it with.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "comm/KxFactorySettings.h"

namespace bw::test {

using Params = KxFactorySettings::Params;

// A prop whose parameters live in a map; a load may be held back to finish later.
class MemoryProp : public KxFactorySettings {
public:
    explicit MemoryProp(Params params) : stored(std::move(params)) {}
    void openConfig() override {}
    void readParam(const std::string&) override {}
    bool canEditLayout() const override { return fullLayout; }
    void load(Completion done) override {
        ++loads;
        getMessages()->addMessage("Loading configuration from device...");
        clearParams();
        pending = std::move(done);
        if (!holdLoads) finishLoad();
    }
    void apply(Completion done) override {
        const Params changed = getChangedParams();
        if (changed.empty()) {
            getMessages()->addMessage("No changes for apply");
            return;
        }
        for (const auto& [key, value] : changed) stored[key] = value;
        load(std::move(done));
    }
    void finishLoad() {
        std::vector<std::pair<std::string, std::string>> pairs(stored.begin(), stored.end());
        setFromPairs(pairs);
        getMessages()->addMessage("Configuration loaded");
        if (auto done = std::move(pending)) done();
    }
    Params stored;
    Completion pending;
    bool holdLoads = false;
    bool fullLayout = true;
    int loads = 0;
};

// A full KX2 layout: strips 0..2 with the given sizes; segments given as {strip, index, vmn, vmf, vmt}.
struct Seg {
    int strip, index, vmn, vmf, vmt;
};
inline Params layout(std::vector<int> sizes, std::vector<Seg> segments, int bufferSize) {
    Params p{{"buf-sz", std::to_string(bufferSize)},
             {"ustr", "prop"},
             {"brcfg", "0x00000205"},
             {"ab-pos", "0x00000005"},
             {"vmin", "3.5"},
             {"pid", "0x46410000"},
             {"mode", "run"}};
    for (int n = 0; n < 3; ++n) {
        const std::string ls = "ls" + std::to_string(n) + "-";
        p[ls + "sz"] = std::to_string(n < static_cast<int>(sizes.size()) ? sizes[n] : 0);
        p[ls + "tp"] = "0x00020001";
        p[ls + "cfg"] = "0x00000240";
        for (int i = 0; i < 16; ++i)
            for (const char* name : {"vmn.", "vmf.", "vmt."}) p[ls + name + std::to_string(i)] = "0";
    }
    for (const Seg& s : segments) {
        const std::string ls = "ls" + std::to_string(s.strip) + "-";
        p[ls + "vmn." + std::to_string(s.index)] = std::to_string(s.vmn);
        p[ls + "vmf." + std::to_string(s.index)] = std::to_string(s.vmf);
        p[ls + "vmt." + std::to_string(s.index)] = std::to_string(s.vmt);
    }
    return p;
}

}  // namespace bw::test
