/*
 * Checks LoadReport::insertElements on a fresh Track. Each case gives the spans already in the
 * track, the spans read, the spans the track then holds and the notes the report gives, each note
 * prefixed with the name passed in.
 */
#include "support/FakeElement.h"

#include "model/Track.h"
#include "project/LoadReport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bw::test {
namespace {

using Spans = std::vector<std::pair<int32_t, int32_t>>;

// What a read track's elements become in the track, and what the reader is told of it: nothing for
// a track as it is saved, a note for each thing the insertion rule mended.
TEST(LoadReportTest, ReadElementsGoInAsTheRuleSaysAndEveryMendIsTold) {
    // Traced examples: read {0,200},{100,300} keeps {0,100},{100,300}; {-50,100} starts at 0;
    // reversed {200,100} becomes {100,200}; {100,100} is dropped.
    const struct {
        const char* what;
        Spans already;
        Spans read;
        Spans kept;
        std::vector<std::string> notes;
    } cases[] = {
        {"as saved, touching, from 0",
         {},
         {{0, 100}, {100, 200}, {250, 300}},
         {{0, 100}, {100, 200}, {250, 300}},
         {}},
        {"into a track that has elements", {{0, 100}}, {{100, 200}}, {{0, 100}, {100, 200}}, {}},
        {"out of order",
         {},
         {{100, 200}, {0, 100}},
         {{0, 100}, {100, 200}},
         {"T: 1 element out of time order, sorted"}},
        {"overlapping",
         {},
         {{0, 200}, {100, 300}},
         {{0, 100}, {100, 300}},
         {"T: 1 element overlapped by a later element, shortened"}},
        {"before 0",
         {},
         {{-50, 100}, {100, 200}},
         {{0, 100}, {100, 200}},
         {"T: 1 element starting before 0 ms, cut at 0 ms"}},
        {"empty", {}, {{0, 100}, {100, 100}}, {{0, 100}}, {"T: 1 element of zero length, dropped"}},
        {"reversed",
         {},
         {{200, 100}},
         {{100, 200}},
         {"T: 1 element with the end before the start, turned round"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kit::Rect area{0, 0, 1000, 100};
        // A new track for each case, so no case sees another's elements.
        Track track(&area, &area, 0);
        // Elements already present go in through the track's own insertion and are not reported.
        for (const auto& [start, end] : c.already) track.insertElement(FakeElement::make(start, end));
        std::vector<std::shared_ptr<AbstractElement>> read;
        for (const auto& [start, end] : c.read) read.push_back(FakeElement::make(start, end));
        LoadReport report;
        report.insertElements(track, read, "T");
        Spans kept;
        for (const auto& e : track.getElements()) kept.emplace_back(e->startTime, e->endTime);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(report.getNotes(), c.notes);
    }
}

}  // namespace
}  // namespace bw::test
