#pragma once
// A test build's probe for tests that read a worker's result too early. A worker that publishes what
// it did in more than one step (frees the port, then says how the upload ended) calls plantedPause()
// between the steps. In a build configured with -DBW_PLANTED_PAUSES=ON the call sleeps 200 ms, so a
// test that waits for the first step and then reads the second fails every time instead of once in a
// while on a loaded machine; in every other build it does nothing. Any thread may call it.

namespace kit {

void plantedPause();

}  // namespace kit
