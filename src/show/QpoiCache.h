#pragma once
// Data cache entry of an image prop key (every type code but 1 and 2): a Qpoi show script. Any thread
// (see DataCache).

#include "show/DataCache.h"

namespace bw {

class QpoiCache : public DataCache {
public:
    using DataCache::DataCache;

    // Stores a copy of the script and marks the entry ready.
    void setQpoiData(const std::string& script) override;
    // An image prop takes no Zeq records: ignored.
    void setZeqData(const ZeqCommandList& list) override;
    std::string getQpoiData() const override;
    ZeqCommandList getZeqData() const override { return {}; }

private:
    std::string script_;  // guarded by mutex_
};

}  // namespace bw
