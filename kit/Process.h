#pragma once
// Starting other programs without a shell: the program and its arguments go to exec as a vector, so
// no text given as an argument (a path, a URL) can change which command runs or add another.
// Any thread; run() blocks the calling thread until the program ends.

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

// Starts argv[0] with argv[1...] and returns without waiting. The program runs in its own session with
// standard input and output on /dev/null and is not our child, so there is nothing to reap or join.
// True when it was executed.
bool start(const std::vector<std::string>& argv);

}  // namespace kit::process
