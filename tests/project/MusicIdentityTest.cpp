#include "project/MusicIdentity.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace bw::test {
namespace {

// The checksum of a long file asks the caller's give-up check between its blocks and, once it answers
// true, stops without asking again; never given up, it asks on through the file and gives the size and
// the CRC-32 of all of it, as one pass over the bytes does.
TEST(MusicIdentity, TheChecksumIsGivenUpBetweenBlocksWhenTheCallerAsks) {
    std::string bytes(size_t(10) << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    for (int answersBeforeTrue : {0, 1}) {
        SCOPED_TRACE(answersBeforeTrue);
        int asked = 0;
        EXPECT_EQ(MusicIdentity::ofBytes("song.mp3", bytes, [&] { return ++asked > answersBeforeTrue; }),
                  std::nullopt);
        EXPECT_EQ(asked, answersBeforeTrue + 1);
    }

    int asked = 0;
    const std::optional<MusicIdentity> whole = MusicIdentity::ofBytes("song.mp3", bytes, [&] {
        ++asked;
        return false;
    });
    EXPECT_GE(asked, 2);
    const uint32_t crc = static_cast<uint32_t>(crc32(
        crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(whole, (MusicIdentity{"song.mp3", bytes.size(), crc}));
    EXPECT_EQ(MusicIdentity::ofBytes("song.mp3", bytes), whole);
}

}  // namespace
}  // namespace bw::test
