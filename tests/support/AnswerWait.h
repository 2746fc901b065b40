#pragma once
// Waits, in place of a driver's pause between writing to a device and its first look for the answer
// (AbstractSerial::AnswerPause), until the simulated device behind the port has handled every byte
// written (or the port's opening) and its whole answer is waiting at the port, however long a busy
// machine keeps the simulator from running. The driver's window for the answer then starts with the answer
// there, as it does with a device that answers in time.
//
// What the device leaves unanswered (it is silent, lost the bytes, ignores them, or answers later than
// any test waits, as a test asks with a delay of 10 * WAIT_LIMIT) ends the wait once the device has
// handled the bytes; a device that sends without end, stopped reading, moved to another port or is
// gone ends it at once: the driver's window then decides, as it does with a real device. A late answer
// the device gives within a test's wait (a delay the driver's window is meant to take, a paced line) is
// waited for like one in time. A port with no simulator behind it gets the driver's own pause.
//
// Threads: the talking thread of the port it is installed on.

#include <chrono>
#include <memory>
#include <string>

#include "comm/AbstractSerial.h"

namespace bw::test {

void awaitSimulatedAnswer(AbstractSerial& port, const std::string& written, std::chrono::milliseconds pause);

// Opens the program's port to a simulated device (AbstractSerial::makePort) with the wait above in
// place of its pauses; empty when the port does not open.
std::shared_ptr<AbstractSerial> openWaitingForAnswers(const std::string& path);

}  // namespace bw::test
