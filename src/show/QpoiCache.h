#pragma once
// Data cache entry of an image prop key (every type code but 1 and 2): a Qpoi show script. Any thread
// (see DataCache).

#include "show/DataCache.h"

namespace bw {

class QpoiCache : public DataCache {
public:
    using DataCache::DataCache;

    // Takes the script and marks the entry ready.
    void setQpoiData(std::string script) override;
    // An image prop takes no Zeq records: ignored.
    void setZeqData(const ZeqCommandList& list) override;
    std::string getQpoiData() const override;
    std::shared_ptr<const std::string> getQpoiScript() const override;
    ZeqCommandList getZeqData() const override { return {}; }

private:
    std::shared_ptr<const std::string> script_ = std::make_shared<const std::string>();  // guarded by mutex_
};

}  // namespace bw
