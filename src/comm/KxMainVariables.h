#pragma once
// The state of one KX prop as the program knows it: name, firmware, product id, firmware date, the four
// show banks and the memory figures. Its owning device (a KX2 prop on USB, or a prop paired with a
// remote controller) creates it and is its only writer.
//
// A plain record without a lock: the owning device guards it and hands readers copies.

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

// One show bank. An empty `uid` means the bank holds no show.
struct KxBank {
    std::string name;
    std::string uid;
    int32_t size = -1;   // in the unit the prop reports
    int32_t extra = -1;  // the number the prop lists after the size; kept, never interpreted

    bool operator==(const KxBank&) const = default;
};

struct KxMainVariables {
    static constexpr int BANK_COUNT = 4;

    std::string name;
    std::string firmware;
    std::string pid;  // normally four characters: "F020" the club prop, "L..", "P..", "X.." KX1, "V.." image
    int32_t firmwareDate = -1;  // yyyymmdd; -1 while unset
    std::vector<KxBank> banks = std::vector<KxBank>(BANK_COUNT);
    int32_t memorySize = -1;
    int32_t reservedSize = -1;
    int32_t freeMemory = -1;

    // The four banks' names in bank order.
    std::vector<std::string> getBankNames() const;
    // The four banks' sizes in bank order, then freeMemory.
    std::vector<int32_t> getBankSizes() const;
    // freeMemory = memory − reserved − the four bank sizes as they stand (an unlisted bank counts with
    // its -1); unchanged while either figure is negative.
    void updateFreeMemory();
    // Every bank back to empty; the memory figures stay.
    void resetBanks();

    bool hasKx1Pid() const;
    bool isPidL070() const;
    bool isVexa() const;  // the club prop
    // The prop's factory configuration may be edited: always with the developer switch
    // "advancedKxConfig", else only for the product ids "F000" and "F030" exactly.
    bool allowsFactoryConfig() const;
};

}  // namespace bw
