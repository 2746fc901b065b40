/*
 * Runs checkHexRecord over single records and checkIntelHex over whole texts, driven by tables
 * that pair each input with a phrase the returned reason must contain, or with an empty string for
 * input that must pass.
 */
#include <gtest/gtest.h>

#include "utils/IntelHex.h"

#include <string>

namespace bw::utils {
namespace {

TEST(IntelHexTest, RecordsAreCheckedForFormLengthTypeAndCheckByte) {
    struct Row {
        const char* record;
        const char* fault;  // part of the reason; "" for a good record
    };
    // Each faulty row is a small edit of a good record, so each one should fail exactly one named
    // check.
    const Row rows[] = {
        {":0300300002337A1E", ""},
        {":0300300002337a1e", ""},  // lower-case digits are digits too
        {":00000001FF", ""},
        {":020000040800F2", ""},
        {":0400000508000131BD", ""},
        {"0300300002337A1E", "does not start"},
        {":0300300002337A1", "odd number"},
        {":00000001", "too short"},
        {":0300300002337A1F", "check byte"},
        {":0400300002337A1D", "length"},
        {":03003000G2337A1E", "no hexadecimal digit"},
        {":00000006FA", "unknown record type"},
        {":0100000100FE", "byte count"},
        {"", "does not start"},
    };
    for (const Row& r : rows) {
        const std::string why = checkHexRecord(r.record);
        // A good record must give an empty reason, while a faulty one is matched by substring, so
        // the wording around the key phrase may vary.
        if (*r.fault == '\0')
            EXPECT_EQ(why, "") << r.record;
        else
            EXPECT_NE(why.find(r.fault), std::string::npos) << r.record << ": " << why;
    }
}

TEST(IntelHexTest, AnImageNeedsDataAnEndRecordAndNothingButLineEndsAfterIt) {
    const std::string data = ":0300300002337A1E";
    const std::string end = ":00000001FF";
    struct Row {
        std::string text;
        const char* fault;
    };
    const Row rows[] = {
        {data + "\r\n" + end + "\r\n", ""},
        {data + "\n" + end + "\n", ""},
        {data + "\n" + end, ""},
        {data + "\n" + end + "\n\n", ""},
        {data + "\n", "no end record"},
        {end + "\n", "holds no data"},
        {data + "\n" + end + "\n" + data + "\n", "line 3 follows the end record"},
        {data + "\n\n" + end + "\n", "line 2 is empty"},
        {data + "\r\r\n" + end, "line 1"},
        {"", "no end record"},
    };
    for (const Row& r : rows) {
        const IntelHexCheck check = checkIntelHex(r.text);
        EXPECT_EQ(check.valid, *r.fault == '\0') << r.text;
        // For good rows the fault is empty, and find of an empty string returns zero, so this
        // assertion holds for them as well.
        EXPECT_NE(check.error.find(r.fault), std::string::npos) << check.error;
    }
    const IntelHexCheck good = checkIntelHex(data + "\r\n" + data + "\r\n" + end + "\r\n");
    // The end record is counted as a record, and each data line carries three bytes, so two data
    // lines give 3 records and 6 bytes.
    EXPECT_EQ(good.records, 3u);
    EXPECT_EQ(good.dataBytes, 6u);
}

}  // namespace
}  // namespace bw::utils
