#pragma once
// Data cache entry of a KX1 key (type codes 1 and 2): a compiled Zeq show. Any thread (see DataCache).

#include "show/DataCache.h"

namespace bw {

class KxCache : public DataCache {
public:
    using DataCache::DataCache;

    // A KX1 prop takes no Qpoi script: ignored.
    void setQpoiData(std::string script) override;
    // Stores a copy of the records and the name and marks the entry ready.
    void setZeqData(const ZeqCommandList& list) override;
    std::string getQpoiData() const override { return {}; }
    std::shared_ptr<const std::string> getQpoiScript() const override;
    ZeqCommandList getZeqData() const override;

private:
    ZeqCommandList list_;  // guarded by mutex_
};

}  // namespace bw
