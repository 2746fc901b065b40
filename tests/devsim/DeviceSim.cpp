/*
 * Holds what the simulated devices share: one PtyEndpoint, the fault switches forwarded to it, the
 * record of what the program sent, and the delay, failure and unplug rules that derived simulators
 * consult. Endpoint callbacks take mutex_ and run the derived handlers only while their endpoint
 * is still the current one, then wake waitFor through changed_. Each running simulator registers a
 * Presence in a process-wide list so a Visit can find it by port path. stopEndpoint removes that
 * entry, marks it leaving, waits out the visit in progress, and only then destroys the endpoints
 * outside every lock. Where both are taken, mutex_ comes before endpointMutex_.
 */
#include "devsim/DeviceSim.h"

#include <algorithm>
#include <utility>

namespace bw::devsim {

// A running simulator's entry in present_. It is shared so a Visit keeps it alive after
// stopEndpoint has erased it from the list.
struct DeviceSim::Visit::Presence {
    const DeviceSim* device;
    std::atomic<bool> leaving{false};
    std::mutex visiting;  // held by a Visit
    std::size_t seen = 0;
};

std::mutex DeviceSim::Visit::presentMutex_;
std::vector<std::shared_ptr<DeviceSim::Visit::Presence>> DeviceSim::Visit::present_;

// The presence is looked up under presentMutex_, and that lock is released before waiting for
// visiting, so a visitor waiting its turn never blocks simulators that start or stop. When no
// simulator has the path, presence_ stays empty and no lock is taken.
DeviceSim::Visit::Visit(const std::string& path) {
    {
        std::lock_guard lock(presentMutex_);
        for (const auto& presence : present_) {
            if (presence->device->portPath() != path) continue;
            presence_ = presence;
            break;
        }
    }
    if (!presence_) return;
    // A simulator that began to leave meanwhile may be gone once the lock is free: it is not touched
    // then (device() is nullptr).
    visiting_ = std::unique_lock(presence_->visiting);
}

// visiting_ is declared after presence_, so it is destroyed first: the mutex is unlocked while the
// Presence that owns it is still held.
DeviceSim::Visit::~Visit() = default;

const DeviceSim* DeviceSim::Visit::device() const {
    return presence_ && !presence_->leaving ? presence_->device : nullptr;
}

bool DeviceSim::Visit::leaving() const {
    // Also true when no simulator was found, so a waiting visitor stops either way.
    return !presence_ || presence_->leaving;
}

// Only for a Visit that found a simulator: presence_ is dereferenced without a check.
std::size_t& DeviceSim::Visit::seen() {
    return presence_->seen;
}

DeviceSim::~DeviceSim() {
    // Runs again after the derived destructor's own call; that second call finds no presence, no
    // endpoint and no retired endpoints, and so does nothing.
    stopEndpoint();
}

std::string DeviceSim::portPath() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ ? endpoint_->path() : std::string();
}

// The switches call the endpoint without holding `endpointMutex_`: unplugging waits for the endpoint's
// thread, whose callbacks take that lock. The endpoint itself lives until the simulator goes.
PtyEndpoint* DeviceSim::endpoint() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_.get();
}

// Like the other switches here, it does nothing when there is no endpoint.
void DeviceSim::setSilent(bool silent) {
    if (auto* e = endpoint()) e->setSilent(silent);
}

void DeviceSim::setGarbage(bool garbage, uint32_t seed) {
    if (auto* e = endpoint()) e->setGarbage(garbage, seed);
}

void DeviceSim::setAnswerDelay(std::chrono::milliseconds delay) {
    if (auto* e = endpoint()) e->setAnswerDelay(delay);
}

void DeviceSim::sendDelayedNow() {
    if (auto* e = endpoint()) e->sendDelayedNow();
}

void DeviceSim::setBaudRate(int baud) {
    if (auto* e = endpoint()) e->setBaudRate(baud);
}

void DeviceSim::unplug() {
    if (auto* e = endpoint()) e->unplug();
}

void DeviceSim::unplugAfter(std::size_t bytes) {
    if (auto* e = endpoint()) e->unplugAfter(bytes);
}

void DeviceSim::unplugDuring(std::string prefix, std::size_t bytes, int skip) {
    std::lock_guard lock(mutex_);
    // Keeps one rule only, replacing any earlier one; recordCommand applies it.
    unplugRule_ = UnplugRule{std::move(prefix), bytes, skip};
}

void DeviceSim::markAnswer() {
    std::lock_guard lock(endpointMutex_);
    // Takes the endpoint's count of given bytes as the mark from which lastAnswer measures.
    givenAtInput_ = endpoint_ ? endpoint_->bytesGiven() : 0;
}

void DeviceSim::recordCommand(const std::string& command) {
    commands_.push_back(command);
    // Bytes that came with the command (an earlier one's rest) may have been answered already.
    markAnswer();
    // rfind(prefix, 0) != 0 means the command does not begin with the prefix.
    if (!unplugRule_ || command.rfind(unplugRule_->prefix, 0) != 0) return;
    // Post-decrement: with skip 2, the first two matching commands pass (skip goes to 1, then 0)
    // and the third one arms the unplug.
    if (unplugRule_->skip-- > 0) return;
    if (auto* e = endpoint()) e->unplugAfter(unplugRule_->bytes);
    unplugRule_.reset();
}

void DeviceSim::stopReadingAfter(std::size_t bytes) {
    if (auto* e = endpoint()) e->stopReadingAfter(bytes);
}

void DeviceSim::readUpTo(std::size_t total) {
    if (auto* e = endpoint()) e->readUpTo(total);
}

bool DeviceSim::isUnplugged() const {
    std::lock_guard lock(endpointMutex_);
    // With no endpoint this counts as unplugged, while stoppedReading and isConnected report
    // false.
    return !endpoint_ || endpoint_->isUnplugged();
}

bool DeviceSim::stoppedReading() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ && endpoint_->stoppedReading();
}

bool DeviceSim::isConnected() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ && endpoint_->isConnected();
}

std::size_t DeviceSim::bytesReceived() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ ? endpoint_->bytesReceived() : 0;
}

std::size_t DeviceSim::bytesSent() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ ? endpoint_->bytesSent() : 0;
}

DeviceSim::LastAnswer DeviceSim::lastAnswer() const {
    // Under the device's lock, so that no command is being handled meanwhile.
    std::lock_guard lock(mutex_);
    std::lock_guard endpointLock(endpointMutex_);
    if (!endpoint_) return {};
    const std::size_t given = endpoint_->bytesGiven();
    // When given is below the mark, all given bytes count. For example, mark 120 and given 150
    // yields 30, while mark 120 and given 40 yields 40. sent is true once everything given has
    // been sent.
    return {given >= givenAtInput_ ? given - givenAtInput_ : given, endpoint_->bytesSent() == given,
            endpoint_->lastDue()};
}

std::size_t DeviceSim::bytesQueued() const {
    std::lock_guard lock(endpointMutex_);
    return endpoint_ ? endpoint_->bytesQueued() : 0;
}

std::string DeviceSim::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool DeviceSim::openingAnswered() const {
    std::lock_guard lock(mutex_);
    return openingAnswered_;
}

std::size_t DeviceSim::receivedSize() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

bool DeviceSim::receivedLast(std::string_view bytes, std::size_t from) const {
    std::lock_guard lock(mutex_);
    // Requires at least from + bytes.size() bytes so the tail lies wholly at or after from: with
    // from 10 and 4 bytes, received must be at least 14 long.
    return received_.size() >= from + bytes.size() && std::string_view(received_).ends_with(bytes);
}

void DeviceSim::delayNext(std::string prefix, int count, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delayRules_.push_back({std::move(prefix), count, delay});
}

std::chrono::milliseconds DeviceSim::takeDelay(const std::string& command) {
    // The first rule, in the order added, whose prefix begins the command wins.
    for (auto it = delayRules_.begin(); it != delayRules_.end(); ++it) {
        if (command.compare(0, it->prefix.size(), it->prefix) != 0) continue;
        const auto delay = it->delay;
        // The delay is copied before erase invalidates the iterator. An EVERY rule is never
        // erased; a counted rule loses one per match and goes at zero.
        if (it->count != EVERY && --it->count <= 0) delayRules_.erase(it);
        return delay;
    }
    return std::chrono::milliseconds(0);
}

void DeviceSim::delayEvery(std::string prefix, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    // Replaces any rule with the same prefix, whether counted or EVERY; a zero or negative delay
    // leaves it removed.
    std::erase_if(delayRules_, [&](const DelayRule& rule) { return rule.prefix == prefix; });
    if (delay.count() > 0) delayRules_.push_back({std::move(prefix), EVERY, delay});
}

void DeviceSim::failNext(std::string prefix, int count, std::string error) {
    std::lock_guard lock(mutex_);
    failRules_.push_back({std::move(prefix), count, std::move(error)});
}

std::vector<std::string> DeviceSim::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> DeviceSim::commandsFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    // from is clamped to the size, so a from past the end yields an empty list.
    return {commands_.begin() + static_cast<std::ptrdiff_t>(std::min(from, commands_.size())),
            commands_.end()};
}

void DeviceSim::watchArrivals(Watch watch) {
    std::lock_guard lock(mutex_);
    // Held as a shared_ptr to const so onBytes can copy it under mutex_ and call it unlocked;
    // replacing it here never destroys a watch that is being called.
    watch_ = watch ? std::make_shared<const Watch>(std::move(watch)) : nullptr;
}

void DeviceSim::watchLines(std::function<void(const std::string& line)> watch, char end) {
    // line lives on in the mutable lambda, so a line split over several arrivals is joined, and
    // bytes after the last end wait for the next arrival.
    watchArrivals([watch = std::move(watch), end, line = std::string()](std::string_view bytes) mutable {
        for (const char c : bytes) {
            if (c != end) {
                line += c;
                continue;
            }
            watch(line);
            line.clear();
        }
    });
}

bool DeviceSim::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(waitMutex_);
    // Tested again at least every few milliseconds as well: a condition may also read the program's
    // side (a status text it shows), which changes without the device's state changing.
    constexpr auto RECHECK = std::chrono::milliseconds(5);
    while (!condition()) {
        const auto now = std::chrono::steady_clock::now();
        // At the deadline the condition is tested once more, so a change right at the end still
        // counts.
        if (now >= deadline) return condition();
        changed_.wait_until(lock, std::min(deadline, now + RECHECK));
    }
    return true;
}

void DeviceSim::notifyChanged() const {
    // Notifying under waitMutex_ means a change cannot fall between a waiter's test of the
    // condition and its wait.
    std::lock_guard lock(waitMutex_);
    changed_.notify_all();
}

PtyEndpoint::Callbacks DeviceSim::makeCallbacks(std::shared_ptr<const PtyEndpoint*> holder) {
    // Each endpoint's callbacks know which endpoint they came from, so that an endpoint that was
    // replaced cannot act on the device any more.
    auto current = [this](const std::shared_ptr<const PtyEndpoint*>& self) {
        std::lock_guard lock(endpointMutex_);
        // *self is nullptr until startEndpoint or replaceEndpoint stores the endpoint, so a
        // callback that comes before then does nothing.
        return *self != nullptr && endpoint_.get() == *self;
    };
    PtyEndpoint::Callbacks callbacks;
    // The watch is called with mutex_ released, so currency is checked again afterwards: the
    // endpoint may have been replaced or stopped in between.
    callbacks.onBytes = [this, holder, current](std::string_view bytes) {
        std::shared_ptr<const Watch> watch;
        {
            std::lock_guard lock(mutex_);
            if (!current(holder)) return;
            watch = watch_;
        }
        if (watch) (*watch)(bytes);
        {
            std::lock_guard lock(mutex_);
            if (!current(holder)) return;
            received_ += bytes;
            // Marked before onBytes, so the answer the handler gives is what lastAnswer measures.
            markAnswer();
            onBytes(bytes);
        }
        notifyChanged();
    };
    callbacks.onConnected = [this, holder, current] {
        {
            std::lock_guard lock(mutex_);
            if (!current(holder)) return;
            markAnswer();
            onConnected();
            openingAnswered_ = true;
        }
        notifyChanged();
    };
    callbacks.onDisconnected = [this, holder, current] {
        {
            std::lock_guard lock(mutex_);
            if (!current(holder)) return;
            openingAnswered_ = false;
            onDisconnected();
        }
        notifyChanged();
    };
    // A tick may change the state (a delayed answer, a restart), so waiters look again after each.
    callbacks.onTick = [this, holder, current] {
        {
            std::lock_guard lock(mutex_);
            if (!current(holder)) return;
            onTick();
        }
        notifyChanged();
    };
    return callbacks;
}

void DeviceSim::startEndpoint() {
    // The callbacks must exist before the endpoint, so holder is filled afterwards, under
    // endpointMutex_ together with endpoint_, so current() sees both at once.
    auto holder = std::make_shared<const PtyEndpoint*>(nullptr);
    auto endpoint = std::make_unique<PtyEndpoint>(makeCallbacks(holder));
    {
        std::lock_guard lock(endpointMutex_);
        *holder = endpoint.get();
        endpoint_ = std::move(endpoint);
    }
    // Registered only once the endpoint exists, so a Visit never finds a simulator without a port
    // path.
    auto presence = std::make_shared<Visit::Presence>();
    presence->device = this;
    std::lock_guard lock(Visit::presentMutex_);
    Visit::present_.push_back(std::move(presence));
}

void DeviceSim::replaceEndpoint() {
    // Guarded by mutex_, which the caller holds on the endpoint thread.
    openingAnswered_ = false;  // the new port has not been opened yet
    auto holder = std::make_shared<const PtyEndpoint*>(nullptr);
    auto endpoint = std::make_unique<PtyEndpoint>(makeCallbacks(holder));
    std::lock_guard lock(endpointMutex_);
    *holder = endpoint.get();
    if (endpoint_) {
        // Once endpoint_ points at the new one, the old endpoint's callbacks are no longer current
        // and return at once.
        endpoint_->unplug();
        retired_.push_back(std::move(endpoint_));
    }
    endpoint_ = std::move(endpoint);
}

void DeviceSim::stopEndpoint() {
    std::shared_ptr<Visit::Presence> presence;
    {
        std::lock_guard lock(Visit::presentMutex_);
        auto& present = Visit::present_;
        const auto mine =
            std::find_if(present.begin(), present.end(), [this](const auto& p) { return p->device == this; });
        if (mine != present.end()) {
            presence = *mine;
            present.erase(mine);
        }
    }
    if (presence) {
        presence->leaving = true;
        notifyChanged();  // a visitor waiting on this simulator looks again at once
        // Taking and dropping visiting waits for the visit in progress; a visitor that was waiting
        // then sees leaving and device() gives nullptr.
        std::lock_guard visits(presence->visiting);
    }
    std::unique_ptr<PtyEndpoint> endpoint;
    std::vector<std::unique_ptr<PtyEndpoint>> retired;
    {
        std::lock_guard lock(endpointMutex_);
        endpoint = std::move(endpoint_);
        retired = std::move(retired_);
    }
    // Destroyed outside every lock: their threads may be waiting for `mutex_` right now, and a
    // callback then finds itself no longer current and returns.
    endpoint.reset();
    retired.clear();
}

void DeviceSim::send(std::string_view bytes, std::chrono::milliseconds delay) {
    std::lock_guard lock(endpointMutex_);
    // Bytes are dropped when there is no endpoint.
    if (endpoint_) endpoint_->send(bytes, delay);
}

std::optional<std::string> DeviceSim::takeFailure(const std::string& command) {
    for (auto it = failRules_.begin(); it != failRules_.end(); ++it) {
        if (command.compare(0, it->prefix.size(), it->prefix) != 0) continue;
        std::string error = it->error;
        // There is no EVERY count here: each match uses one and the rule goes at zero or below, so
        // a count of 0 still fails one command.
        if (--it->count <= 0) failRules_.erase(it);
        return error;
    }
    return std::nullopt;
}

}  // namespace bw::devsim
