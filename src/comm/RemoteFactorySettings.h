#pragma once
// The configuration parameters of a prop paired with a remote controller. Every exchange travels
// through the remote as "dcmd <uid>,<command>" and the prop's answer comes back as "DCR>" lines; old
// remotes read a prop's voltage range and user name themselves with "gskcfg", answered by a "CFG>"
// line of Base64 records.
//
// This is the side the remote's refresh cycle needs: opening the configuration, reading single
// parameters, and the old remotes' records.
//
// Owned by its paired prop through a shared pointer. The requests only queue commands (any thread); the
// answers arrive on the remote's I/O thread and reach the object only while it still exists (a prop
// dropped from the group may still have commands queued). The parameter maps are guarded by the
// base's lock.

#include <functional>
#include <memory>
#include <string>

#include "comm/KxFactorySettings.h"
#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdList.h"

namespace bw {

class RemoteCmdQueue;

class RemoteFactorySettings : public KxFactorySettings,
                              public std::enable_shared_from_this<RemoteFactorySettings> {
public:
    using UidGetter = std::function<std::string()>;

    RemoteFactorySettings(std::shared_ptr<RemoteCmdQueue> queue, UidGetter uid);
    // The prop's address may change (pairing mode); it is asked anew for every command. Before use.
    void setUidGetter(UidGetter uid) { uid_ = std::move(uid); }

    // "fc0", then "clf" (and "cld" when that is refused); open once the prop says OK.
    void openConfig() override;
    // While open: "cr <key>"; the value is stored unless the key is known already.
    void readParam(const std::string& key) override;
    // Queues an old remote's "gskcfg" request; its records are read into the parameters.
    void requestOldConfig(const std::string& command);

    // The prop's "ustr" is known, "vmin" and "vmax" are non-zero numbers, and, when asked, "buf-sz"
    // is a number.
    bool hasBasicParams(bool needBufferSize) const;
    float getVmin() const;
    float getVmax() const;
    // Stores a value read from the prop unless the key is known already, or key or value is empty.
    void insertParam(const std::string& key, const std::string& value);

    // "dcmd <uid>,<command>".
    std::string makeCommand(const std::string& command) const;
    // The configuration state machine: answers to the commands above.
    void onAnswer(const RemoteCmdList& answer);
    // Reads a "gskcfg" answer's records.
    void readOldConfig(const RemoteCmdList& answer);

private:
    // A callback that reaches this object only while it exists.
    RemoteCmd::AnswerCallback bind(void (RemoteFactorySettings::*handler)(const RemoteCmdList&));

    std::weak_ptr<RemoteCmdQueue> queue_;
    UidGetter uid_;
};

}  // namespace bw
