#pragma once
// Starting other programs without a shell: the program and its arguments go to exec as a vector, so
// no text given as an argument (a path, a URL) can change which command runs or add another.
// Any thread; run() blocks the calling thread until the program ends.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit::process {

struct Output {
    bool started = false;  // false when the program could not be executed (not found, no permission)
    int exitCode = -1;     // the program's exit status; -1 when it did not start or was killed by a signal
    std::string out;       // everything it wrote to its standard output
};

// Runs argv[0] (looked up in PATH) with argv[1...] and waits for it to end. Its standard input is
// /dev/null, its standard output is captured, its standard error is ours. No other descriptor of this
// program is passed on. An empty argv gives an Output that did not start.
Output run(const std::vector<std::string>& argv);

// A program started without waiting, whose standard output is gathered while it runs. Its owner asks
// it once in a while whether it has ended; nothing blocks. Destroying it while the program still runs
// ends the program (SIGTERM) and reaps it. One thread at a time (the main thread for the file dialogs).
// An interface, so that tests can stand in for a program that stays open as long as they like.
class Child {
public:
    virtual ~Child() = default;
    // Reads what the program has written since the last call; once it has ended gives everything as
    // run() would, else nothing. After it gave its Output the child is done and keeps giving it.
    virtual std::optional<Output> poll() = 0;
};

// Starts argv[0] with argv[1...] as run() does (standard input /dev/null, standard output gathered,
// no other descriptor passed on) and returns at once. A program that could not be executed gives a
// child whose first poll is an Output that did not start.
std::unique_ptr<Child> spawn(const std::vector<std::string>& argv);

// Starts argv[0] with argv[1...] and returns without waiting. The program runs in its own session with
// standard input and output on /dev/null and is not our child, so there is nothing to reap or join.
// True when it was executed.
bool start(const std::vector<std::string>& argv);

// The number of cores this process may run on: its affinity mask, which a user or a container may
// narrow below the machine's core count; the machine's count when the mask cannot be read. At least 1.
int usableCores();

}  // namespace kit::process
