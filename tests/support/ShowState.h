#pragma once
// The program-wide show state put back to how a fresh run starts it: playhead, show bounds, markers,
// repeat, realtime display, collapsed and shared-height rows, the untitled and saved flags and the
// save time. Fixtures call it around each test so that no test sees what an earlier one left behind;
// state only some tests touch stays with their fixture.

namespace bw::test {

void resetShowState();

}  // namespace bw::test
