#pragma once
// The program's end of a simulated port for the simulators' own tests: plain writes, line reads with
// a generous wait, and the collection of one answer up to its closing line.

#include <chrono>
#include <string>
#include <vector>

#include "devsim/DeviceSim.h"
#include "kit/Serial.h"
#include "support/Eventually.h"

namespace bw::test {

class SimLink {
public:
    using Lines = std::vector<std::string>;

    // lineWait bounds both a line() and a port().read() that waits for more than has come. By default
    // it only ends a test that would otherwise hang: a simulator thread stalls for seconds on a loaded
    // machine.
    explicit SimLink(const std::string& path, std::chrono::milliseconds lineWait = WAIT_LIMIT);

    void write(const std::string& bytes) { port_.write(bytes); }
    // One line with its line end; what came so far (no line end) when the wait ran out.
    std::string line() { return port_.readLine(); }
    // Sends a command and collects the answer's lines, without line ends, up to the closing line:
    // "OK" or an error line for a prop, a "CMD>" or "CFG>" line for the remote. An answer that ends
    // early is a test failure.
    Lines ask(const std::string& command);
    // Everything `device` answers to `bytes` as it takes them: waits until it has taken them all and
    // whatever it gave to send meanwhile (a late answer too) has left, then reads exactly that. "" when
    // it answers nothing, however busy the machine. For short answers, with nothing else unread.
    std::string settledAnswer(const devsim::DeviceSim& device, const std::string& bytes);
    kit::serial::Port& port() { return port_; }

private:
    kit::serial::Port port_;
};

}  // namespace bw::test
