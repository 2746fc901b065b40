#pragma once
// A signal with several subscribers, called in connection order. A connection is an RAII handle:
// dropping it disconnects. Either side may go first: a connection that outlives its signal (a
// program-wide object holding a connection to the window) does nothing when dropped. Subscribers may
// connect or disconnect while the signal is being emitted; a subscriber added during an emission is
// first called by the next one. Single thread (the thread that emits, normally the main thread).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto d = std::exchange(disconnect_, nullptr)) d();
    }
    // True until disconnect() or a move; stays true when the signal itself is gone.
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        entries_->push_back(entry);
        std::weak_ptr<Entries> weakEntries = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([weakEntries, weakEntry] {
            auto entries = weakEntries.lock();
            auto e = weakEntry.lock();
            if (!entries || !e) return;
            e->alive = false;
            std::erase(*entries, e);
        });
    }

    void emit(Args... args) const {
        // A copy, so that slots may connect and disconnect during the call.
        auto snapshot = *entries_;
        for (const auto& e : snapshot)
            if (e->alive) e->slot(args...);
    }

    size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }

private:
    struct Entry {
        Slot slot;
        bool alive;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace kit
