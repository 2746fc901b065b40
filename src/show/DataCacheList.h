#pragma once
// A track's generated show data: one entry per device key, in creation order. The key is a whole
// DeviceType (all nine fields). Entries are never removed one by one; the list is only emptied as a
// whole when the track's content, the show range or the repeat flag changes.
//
// Every lookup takes the first entry whose key equals the given one; a key reserved twice gets two
// entries, of which only the first is ever found.
//
// Thread safety: the main thread reserves, reads and clears; generation and export threads look up
// their entry and write progress, data and size. The vector is guarded by the list's mutex and each
// entry guards its own fields, so any member may be called from any thread. An entry that a thread
// holds stays valid after the list is cleared; its results then simply reach no list.
//
// A copy of the list starts empty: generated data belongs to the track that generated it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/Track.h"
#include "model/TrackCaches.h"
#include "show/DataCache.h"

namespace bw {

class DataCacheList : public TrackCaches {
public:
    DataCacheList() = default;
    DataCacheList(const DataCacheList&) {}
    DataCacheList& operator=(const DataCacheList& other);

    bool contains(const DeviceType& key) const;
    // Appends a new entry for the key (a QpoiCache when the key supports images, else a KxCache)
    // without looking for an existing one, and returns it.
    std::shared_ptr<DataCache> reserve(const DeviceType& key);
    // The first entry with the key; empty when there is none.
    std::shared_ptr<DataCache> find(const DeviceType& key) const;

    // Getters on a key without an entry give false, 0, "" or an empty list; setters then do nothing.
    bool isReady(const DeviceType& key) const;
    void setSize(const DeviceType& key, int32_t size);
    int32_t getSize(const DeviceType& key) const;
    void setBank(const DeviceType& key, int32_t bank);
    void setProgress(const DeviceType& key, int32_t percent);
    void setQpoiData(const DeviceType& key, std::string script);
    void setZeqData(const DeviceType& key, const ZeqCommandList& list);
    std::string getQpoiData(const DeviceType& key) const;
    // The entry's script without a copy (see DataCache::getQpoiScript); never null.
    std::shared_ptr<const std::string> getQpoiScript(const DeviceType& key) const;
    ZeqCommandList getZeqData(const DeviceType& key) const;

    // The progress of the most advanced generating entry; -1 when none is generating.
    int32_t getMaxProgress() const;
    // The bank of the first generating entry; 0 when none is generating.
    int32_t getGeneratingBank() const;

    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<DataCache>> entries_;  // guarded by mutex_
};

// The track's data-cache list, made empty in the track's slot when nothing was generated for it yet.
// Main thread (the slot belongs to the track).
std::shared_ptr<DataCacheList> dataCachesOf(Track& track);
// The track's data-cache list, or null when nothing was generated for it yet. Main thread.
std::shared_ptr<DataCacheList> generatedCachesOf(const Track& track);

}  // namespace bw
