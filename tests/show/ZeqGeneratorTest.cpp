/*
 * Checks that ZeqGenerator compiles a group's show for one device type into the generated caches
 * of the group's first track. It also checks that a show it cannot build still leaves those caches
 * ready but empty, and reports the failure as messages. Each case builds a group through the
 * ShowTest fixture, calls generate with a DeviceType key, then reads the caches and the taken
 * messages.
 */
#include "show/ZeqGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/DataCacheList.h"
#include "support/ShowTestSupport.h"

namespace bw {
namespace {

using test::ShowTestElement;

class ZeqGeneratorTest : public test::ShowTest {};

TEST_F(ZeqGeneratorTest, StoresTheCompiledShowInTheFirstTracksCache) {
    setShowRange(0, 2000);
    // One track with one element from 500 to 1000 inside the 0 to 2000 show range, so black comes
    // before and after the colour.
    auto group = makeGroup("Kx show", {makeTrack({ShowTestElement::make(500, 1000)})}, DeviceType(1));
    ZeqGenerator generator(group);
    const DeviceType key(1);

    // generate returns true only when the show was built; isDone is checked after it returns.
    EXPECT_TRUE(generator.generate(key));

    EXPECT_TRUE(generator.isDone());
    const auto caches = generatedCachesOf(*group->getTrackA());
    ASSERT_TRUE(caches);
    ASSERT_TRUE(caches->isReady(key));
    const ZeqCommandList list = caches->getZeqData(key);
    EXPECT_EQ(list.getName(), "Kx show");
    // Header, name, black, colour, black, end.
    EXPECT_EQ(list.getRecords().size(), 6u);
    // A successful build leaves no message behind.
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(ZeqGeneratorTest, AShowThatCannotBeMadeIsReportedAndLeftEmpty) {
    struct Case {
        const char* what;
        std::string zeqText;
    };
    const std::vector<Case> cases = {
        {"unreadable time", "xms: setrgb AB 0ms > 1, 2, 3\n"},
        {"element fails to write its lines", "throw lines"},
    };
    // The range is set once and holds for every case in the loop.
    setShowRange(0, 2000);
    for (const Case& c : cases) {
        auto element = ShowTestElement::make(0, 1000);
        element->zeqText = c.zeqText;
        auto group = makeGroup("Broken", {makeTrack({element})}, DeviceType(1));
        ZeqGenerator generator(group);

        // Both an unreadable time in the element's text and a throwing element make generate
        // return false.
        EXPECT_FALSE(generator.generate(DeviceType(1))) << c.what;

        // Ready, so the upload does not wait for ever, but with nothing that would be sent.
        const auto caches = generatedCachesOf(*group->getTrackA());
        EXPECT_TRUE(caches->isReady(DeviceType(1))) << c.what;
        EXPECT_TRUE(caches->getZeqData(DeviceType(1)).empty()) << c.what;
        const auto messages = takeMessages();
        // Each failure gives exactly two messages; the first names the group.
        ASSERT_EQ(messages.size(), 2u) << c.what;
        EXPECT_EQ(messages[0], "No show made for Broken:") << c.what;
    }
}

}  // namespace
}  // namespace bw
