/*
 * Pins down the settings record: fourteen 32-bit little-endian integers, 56 bytes, in the field
 * order of SumSettings. The expected bytes come from LittleEndianRecord, which builds them without
 * the encoder, so a mistake made alike in encoding and decoding still shows. The last test follows
 * the values between the five global variables and the staging copy AllSettings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "settings/core/settings.h"
#include "temp_root.h"

namespace {

std::vector<uint8_t> ToVector(const SettingsBytes& b) {
    return {b.begin(), b.end()};
}

TEST(SettingsCodec, DefaultsEncodeAsTheDocumentedFourteenIntegers) {
    EXPECT_EQ(ToVector(EncodeSettings(DefaultSettings)),
              LittleEndianRecord({2, 0, 2, 2, 0, 0, 6, 1, 0, 0, 0, 1, 1, 0}));
}

TEST(SettingsCodec, FieldsSitAtTheirFileOffsets) {
    // Each field gets a distinct value, so a swapped pair shows up.
    const SumSettings s{{1, 2}, {3, 4, 5}, {6, 7, 8, 9, 10, 11, 12}, 13, 14};
    EXPECT_EQ(ToVector(EncodeSettings(s)),
              LittleEndianRecord({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(SettingsCodec, AnyValueSurvivesARoundTripUnchecked) {
    // Values beyond what the dialogs offer, negative ones and both int32 limits must come back as
    // they went in; the codec does not check ranges.
    const std::vector<SumSettings> cases{
        DefaultSettings,
        {{3, 2}, {0, 1, 1}, {11, 11, 0, 1, 2, 3, 0}, 8, 2},
        {{-1, 99}, {INT32_MIN, INT32_MAX, -7}, {12, -12, 256, 65536, -2, 0x7ffffff0, 3}, -8, 1000},
    };
    for (const SumSettings& s : cases) {
        SumSettings back{};
        ASSERT_TRUE(DecodeSettings(EncodeSettings(s), back));
        EXPECT_EQ(back, s);
    }
}

TEST(SettingsCodec, NegativeValuesAreTwosComplementLittleEndian) {
    SumSettings s = DefaultSettings;
    s.Set4 = -2;
    const SettingsBytes b = EncodeSettings(s);
    // Set4 is the thirteenth integer, so it starts at byte 12 * 4 = 48. As 32 bits -2 is
    // 0xfffffffe, stored lowest byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 48, b.begin() + 52),
              (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff}));
}

TEST(SettingsCodec, DecodeNeedsAWholeRecordAndIgnoresWhatFollows) {
    std::vector<uint8_t> bytes =
        LittleEndianRecord({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    SumSettings out = DefaultSettings;
    // One byte short of 14 * 4 = 56.
    EXPECT_FALSE(DecodeSettings(std::span<const uint8_t>(bytes.data(), 55), out));
    EXPECT_FALSE(DecodeSettings({}, out));
    EXPECT_EQ(out, DefaultSettings) << "a failed decode must leave the target alone";

    bytes.insert(bytes.end(), {0xde, 0xad, 0xbe, 0xef});
    ASSERT_TRUE(DecodeSettings(bytes, out));
    EXPECT_EQ(out, (SumSettings{{1, 2}, {3, 4, 5}, {6, 7, 8, 9, 10, 11, 12}, 13, 14}));
}

TEST(SettingsCodec, PackAndUnpackCopyTheFiveVariablesInOrder) {
    McuSettings = {3, 1};
    FuseSettings = {1, 0, 2};
    TermParams = {4, 5, 0, 1, 2, 3, 0};
    ProgPortSetting = 7;
    LinkerSettings = 2;
    const SumSettings expected{{3, 1}, {1, 0, 2}, {4, 5, 0, 1, 2, 3, 0}, 7, 2};
    PackSettings();
    EXPECT_EQ(AllSettings, expected);

    // Moves the variables away from the packed values, so that UnpackSettings below has something
    // to bring back.
    SetDefaultSettings();
    EXPECT_EQ(McuSettings, DefaultSettings.Set1);
    EXPECT_EQ(LinkerSettings, DefaultSettings.Set5);
    EXPECT_EQ(AllSettings, expected) << "SetDefaultSettings must not touch the staging copy";

    UnpackSettings();
    EXPECT_EQ(McuSettings, expected.Set1);
    EXPECT_EQ(FuseSettings, expected.Set2);
    EXPECT_EQ(TermParams, expected.Set3);
    EXPECT_EQ(ProgPortSetting, 7);
    EXPECT_EQ(LinkerSettings, 2);
}

}  // namespace
