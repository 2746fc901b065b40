#pragma once
// The configuration parameters of a prop paired with a remote controller. Every exchange travels
// through the remote as "dcmd <uid>,<command>" and the prop's answer comes back as "DCR>" lines; old
// remotes read a prop's voltage range and user name themselves with "gskcfg", answered by a "CFG>"
// line of Base64 records.
//
// A full load opens the configuration and reads the parameter list twice, accepting it only when both
// reads agree; an apply writes the changed parameters one by one (each retried), stores them, reads
// everything back and applies again while the prop does not hold what was written. The remote's refresh
// cycle uses the same object to open the configuration and read single parameters.
//
// Owned by its paired prop through a shared pointer. The requests only queue commands (any thread); the
// answers arrive on the remote's I/O thread and reach the object only while it still exists (a prop
// dropped from the group may still have commands queued). One lock serialises the requests and the
// answer handling; while a load or apply runs, another is refused. Completion functions run on the
// I/O thread without that lock held. The parameter maps are guarded by the base's lock.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/KxFactorySettings.h"
#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdList.h"

namespace bw {

class RemoteCmdQueue;

class RemoteFactorySettings : public KxFactorySettings,
                              public std::enable_shared_from_this<RemoteFactorySettings> {
public:
    using UidGetter = std::function<std::string()>;
    using ProductIdGetter = std::function<std::string()>;

    static constexpr int MAX_RETRIES = 10;
    static constexpr int MAX_APPLY_ROUNDS = 5;

    RemoteFactorySettings(std::shared_ptr<RemoteCmdQueue> queue, UidGetter uid);
    // The prop's address may change (pairing mode); it is asked anew for every command. Before use.
    void setUidGetter(UidGetter uid) { uid_ = std::move(uid); }
    // The prop's product id ("F020", "F000", "L070", ...): it decides the accepted parameter counts
    // and the layout. Before use.
    void setProductIdGetter(ProductIdGetter pid) { pid_ = std::move(pid); }

    // "fc0", then "clf" (and "cld" when that is refused); open once the prop says OK.
    void openConfig() override;
    // While open: "cr <key>"; the value is stored unless the key is known already.
    void readParam(const std::string& key) override;
    // Refused (nothing happens, `done` is not called) while another load or apply runs.
    void load(Completion done) override;
    void apply(Completion done) override;
    bool isRemote() const override { return true; }
    // A KX2 prop ("F...") that reported the full parameter set.
    bool canEditLayout() const override;
    // A load or apply is running.
    bool isBusy() const;

    // Queues an old remote's "gskcfg" request; its records are read into the parameters.
    void requestOldConfig(const std::string& command);

    // The prop's "ustr" is known, "vmin" and "vmax" are non-zero numbers, and, when asked, "buf-sz"
    // is a number.
    bool hasBasicParams(bool needBufferSize) const;

    // "dcmd <uid>,<command>".
    std::string makeCommand(const std::string& command) const;
    // The configuration state machine: answers to the commands above.
    void onAnswer(const RemoteCmdList& answer);
    // Reads a "gskcfg" answer's records.
    void readOldConfig(const RemoteCmdList& answer);
    // Whether a "cp" answer of `count` parameters fits the prop's product id (may mark the short set).
    bool checkParamCount(std::size_t count);

private:
    // A callback that reaches this object only while it exists.
    RemoteCmd::AnswerCallback bind(void (RemoteFactorySettings::*handler)(const RemoteCmdList&));
    std::string productId() const { return pid_ ? pid_() : std::string(); }

    // Runs `begin` under the lock unless a load or apply is running.
    void start(const char* what, const std::function<void()>& begin);
    // With machineMutex_ held. Each returns the completion function to call once the lock is released
    // (empty when none is due).
    void startLoad(Completion done);
    Completion startApply(Completion done);
    void sendNextWrite();
    void queueStep(const std::string& command);
    // `reason` completes "<prop> ..." in the load error when the load gives up.
    Completion retryLoad(const char* reason);
    Completion loadFailed(const char* reason);
    Completion readParamLines(const RemoteCmdList& answer);
    Completion storeLoaded(const RemoteCmdList& answer);
    Completion finish();

    std::weak_ptr<RemoteCmdQueue> queue_;
    UidGetter uid_;
    ProductIdGetter pid_;

    mutable std::mutex machineMutex_;  // guards every field below
    bool busy_ = false;                // a load or apply runs
    bool loading_ = false;             // the "cp" reads follow the opening
    Completion completion_;
    std::vector<std::vector<std::string>> rounds_;
    Params expectedParams_;
    int applyRounds_ = 0;
    std::atomic<bool> shortLayout_{false};  // read by canEditLayout without the lock
    std::vector<std::pair<std::string, std::string>> writes_;
    int retries_ = 0;
    std::size_t writeIndex_ = 0;
};

}  // namespace bw
