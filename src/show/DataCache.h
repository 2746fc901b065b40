#pragma once
// Generated show data of one track for one device key: the Zeq command records of a KX1 prop
// (KxCache) or the Qpoi show script of every other prop (QpoiCache), with the ready flag, the size
// figure that goes to the device with it, the generation progress and the bank it was made for.
//
// Thread safety: an entry is written by a generation or export thread while the main thread reads it
// every frame, so every field but the key sits behind the entry's own mutex. Data and ready flag are
// stored under one lock, so a reader that sees the flag also sees the data.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "comm/ZeqCommandList.h"
#include "model/DeviceType.h"

namespace bw {

class DataCache {
public:
    explicit DataCache(const DeviceType& key) : key_(key) {}
    virtual ~DataCache() = default;
    DataCache(const DataCache&) = delete;
    DataCache& operator=(const DataCache&) = delete;

    // Never changes, so it needs no lock.
    const DeviceType& getKey() const { return key_; }

    bool isReady() const;
    int32_t getSize() const;
    void setSize(int32_t size);
    // Percent 0 to 99 while a generator runs; -1 when nothing is being generated.
    int32_t getProgress() const;
    void setProgress(int32_t percent);
    // The bank (0 to 3) the generation was started for.
    int32_t getBank() const;
    void setBank(int32_t bank);

    // Each kind keeps one kind of data; the other operations do nothing and read as empty.
    // The script is taken over, not copied: a long show's script is tens of megabytes.
    virtual void setQpoiData(std::string script) = 0;
    virtual void setZeqData(const ZeqCommandList& list) = 0;
    // A copy of the script.
    virtual std::string getQpoiData() const = 0;
    // The script itself, shared: every upload of a many-prop show reads this one string, which stays
    // valid for its holders when the entry takes a new script. Never null.
    virtual std::shared_ptr<const std::string> getQpoiScript() const = 0;
    virtual ZeqCommandList getZeqData() const = 0;

protected:
    mutable std::mutex mutex_;
    bool ready_ = false;  // guarded by mutex_

private:
    const DeviceType key_;
    int32_t size_ = 0;
    int32_t progress_ = -1;
    int32_t bank_ = 0;
};

}  // namespace bw
