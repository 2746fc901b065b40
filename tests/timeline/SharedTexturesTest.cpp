// The shared icon textures load from the program's pictures with the sizes their drawers expect.

#include "timeline/SharedTextures.h"

#include <gtest/gtest.h>

#include "core/StaticObjects.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

class SharedTexturesTest : public test::GlFixture {};

TEST_F(SharedTexturesTest, ElevenIconsWithTheirSizesAndReleasedWithTheGlObjects) {
    // Entries follow the SharedTexture enumeration order, since the loop below casts each index to
    // that enumeration; the name at the same index labels any failure.
    const kit::ivec2 sizes[SHARED_TEXTURE_COUNT] = {{28, 26}, {24, 24}, {20, 20}, {54, 38},
                                                    {54, 38}, {54, 38}, {54, 38}, {54, 38},
                                                    {50, 60}, {50, 60}, {42, 22}};
    // The textures are loaded before any lookup, because the lookups below expect each entry to be
    // set.
    loadSharedTextures();
    for (size_t i = 0; i < SHARED_TEXTURE_COUNT; ++i) {
        const auto& t = sharedTexture(static_cast<SharedTexture>(i));
        // ASSERT ends the test at a missing texture, so width() is never called through an empty
        // reference.
        ASSERT_TRUE(t) << SHARED_TEXTURE_NAMES[i];
        EXPECT_EQ(t->width(), sizes[i].x) << SHARED_TEXTURE_NAMES[i];
        EXPECT_EQ(t->height(), sizes[i].y) << SHARED_TEXTURE_NAMES[i];
    }
    // After the release, one entry is checked to confirm the shared textures are no longer held.
    releaseGlStatics();
    EXPECT_FALSE(sharedTexture(SharedTexture::ServiceBattery));
}

}  // namespace
}  // namespace bw
