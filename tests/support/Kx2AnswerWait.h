#pragma once
// Waits, in place of the driver's pause between a command to a KX2 prop and its first look for the
// answer (AbstractSerial::AnswerPause), until the simulated prop has handled the command and its whole
// answer is waiting at the port, however long a busy machine keeps the simulator from running. The
// driver's one-second window for the answer then starts with the answer there, as it does with a prop
// that answers in time. A command the prop leaves unanswered (it is silent, lost the command, answers
// late because the test said so, or sends a list without end) and a prop that is gone end the wait
// once the command is handled or at once: the window then decides, as it does with a real prop.
//
// Threads: watch and the end of a Watch on the test's thread; the pause on the devices' workers. The
// object outlives every port it was installed on.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "comm/AbstractSerial.h"
#include "devsim/Kx2Sim.h"

namespace bw::test {

class Kx2AnswerWait {
public:
    // While it lives, the answers on the prop's port are waited for. It must end before the prop does;
    // its end waits for a pause still waiting for that prop.
    class Watch {
    public:
        Watch(Kx2AnswerWait& owner, std::string path) : owner_(&owner), path_(std::move(path)) {}
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        Kx2AnswerWait* owner_;
        std::string path_;
    };

    [[nodiscard]] Watch watch(const devsim::Kx2Sim& sim);
    // The pause to install on a port or in DeviceList::Timing. A port of a prop that is not watched gets
    // the driver's own pause.
    AbstractSerial::AnswerPause pause();

private:
    void await(AbstractSerial& port, const std::string& command, std::chrono::milliseconds pause);

    struct Prop {
        const devsim::Kx2Sim* sim;
        std::map<std::string, int> asked;  // commands waited for, by text
    };
    // Held for a whole wait, so that a Watch cannot end under it; the waits of two props take turns,
    // which costs nothing, since each prop's window starts only after its own wait.
    std::mutex mutex_;
    std::map<std::string, Prop> props_;  // by port path
};

}  // namespace bw::test
