/*
 * Checks KxMainVariables' bank bookkeeping and product-id predicates, then UsbFactorySettings'
 * parameter parsing without a port. Free memory is recomputed only once both the memory and
 * reserved sizes are known, and resetBanks clears the bank entries but keeps those sizes.
 */
#include "comm/KxMainVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/UsbFactorySettings.h"

namespace bw {
namespace {

TEST(KxMainVariablesTest, FreeMemoryCountsUnlistedBanksWithTheirMinusOne) {
    KxMainVariables state;
    EXPECT_EQ(state.getBankSizes(), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(state.getBankNames(), (std::vector<std::string>(4)));

    state.banks[0].size = 200;
    state.banks[1].size = 50;
    state.updateFreeMemory();  // no memory figures yet: unchanged
    EXPECT_EQ(state.freeMemory, -1);
    state.memorySize = 1000;
    state.reservedSize = 100;
    state.updateFreeMemory();
    EXPECT_EQ(state.freeMemory, 1000 - 100 - (200 + 50 - 1 - 1));  // 652: each unlisted bank enters with -1

    state.resetBanks();
    EXPECT_EQ(state.banks.size(), 4u);
    EXPECT_EQ(state.banks[0], KxBank{});
    EXPECT_EQ(state.memorySize, 1000);  // the memory figures stay
}

// Each row sets only pid and checks all three predicates; "F0200" shows that a fifth character is
// enough to fail isVexa, and four NUL bytes match none of them.
TEST(KxMainVariablesTest, ProductIdTests) {
    const struct {
        std::string pid;
        bool kx1, l070, vexa;
    } cases[] = {
        {"L070", true, true, false},    {"P123", true, false, false},
        {"X001", true, false, false},   {"F020", false, false, true},
        {"F0200", false, false, false}, {"", false, false, false},
        {"V001", false, false, false},  {std::string(4, '\0'), false, false, false},
    };
    for (const auto& c : cases) {
        KxMainVariables state;
        state.pid = c.pid;
        EXPECT_EQ(state.hasKx1Pid(), c.kx1) << c.pid;
        EXPECT_EQ(state.isPidL070(), c.l070) << c.pid;
        EXPECT_EQ(state.isVexa(), c.vexa) << c.pid;
    }
}

TEST(KxFactorySettingsTest, ProductIdBytesFromDecimalOrHexadecimal) {
    // With a null port only parsing and local state can be exercised, which is why openConfig
    // below sends nothing.
    UsbFactorySettings settings(nullptr);
    const std::pair<std::string, std::string> cases[] = {
        {"1177563696", "F020"},
        {"0x46303230", "F020"},
        {"junk", std::string(4, '\0')},
    };
    // Each value replaces the previous "pid", so the unparsable one yields four zero bytes rather
    // than keeping the earlier "F020".
    for (const auto& [value, bytes] : cases) {
        settings.setValue("pid", value);
        EXPECT_EQ(settings.getParamBytes("pid"), bytes) << value;
    }
    EXPECT_EQ(settings.getParamBytes("absent"), std::string(4, '\0'));
    EXPECT_EQ(settings.getBufferSize(), -1);
    settings.setValue("ustr", "caf\xc3\xa9");
    EXPECT_EQ(settings.getUserString(), "caf??");
    settings.openConfig();  // without a port nothing is sent and the configuration stays closed
    EXPECT_FALSE(settings.isConfigOpen());
}

}  // namespace
}  // namespace bw
