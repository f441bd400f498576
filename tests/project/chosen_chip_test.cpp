#include "project/chosen_chip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TChip& Chip(const char* mmcu) {
    const TChip* chip = FindChip(mmcu);
    EXPECT_NE(chip, nullptr) << mmcu;
    return *chip;
}

// A chip of the table that cannot be chosen, when the tool chain has one.
const TChip* Unavailable() {
    for (const TChip& c : Chips())
        if (!c.Available()) return &c;
    return nullptr;
}

TEST(ChosenChip, EveryChipHasANumberThatLeadsBackToIt) {
    for (const TChip& c : Chips()) {
        const int32_t n = ChipNumber(&c);
        EXPECT_EQ(ChipOfNumber(n), &c) << c.Mmcu;
        // The old four keep their numbers; no other takes one of theirs.
        if (McuTypOfChip(c) >= 0)
            EXPECT_EQ(n, McuTypOfChip(c));
        else
            EXPECT_GE(n, ChipNumberBase) << c.Mmcu;
    }
    EXPECT_EQ(ChipNumber(nullptr), -1);
    // What a damaged record may hold names nothing.
    for (const int32_t n : {-1, 4, 5, 9, 999, ChipNumberBase, ChipNumberBase + 3,
                            ChipNumberBase + static_cast<int32_t>(Chips().size()), INT32_MAX})
        EXPECT_EQ(ChipOfNumber(n), nullptr) << n;
}

TEST(ChosenChip, TheNameFieldWinsOverTheRecordsNumber) {
    const TChip& m2560 = Chip("atmega2560");
    struct TCase {
        int32_t McuTyp;
        std::string Name;
        const TChip* Expected;
    };
    const TCase cases[] = {
        {0, "", &Chips()[0]},
        {3, "", &Chips()[3]},
        {3, "atmega2560", &m2560},
        {7, "atmega2560", &m2560},  // the record's number is only for older readers
        {4, "", nullptr},
        {-1, "", nullptr},
        {3, "atmega9999", nullptr},  // a name this tool chain does not know
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.McuTyp) + " " + c.Name);
        TSettingsExt ext;
        ext.Controller = c.Name;
        EXPECT_EQ(ChosenChip({c.McuTyp, 0}, ext), c.Expected);
        EXPECT_EQ(ChipOfNumber(ChosenChipNumber({c.McuTyp, 0}, ext)), c.Expected);
    }
    if (const TChip* off = Unavailable()) {
        TSettingsExt ext;
        ext.Controller = off->Mmcu;
        EXPECT_EQ(ChosenChip({3, 0}, ext), nullptr) << off->Mmcu;
    }
}

TEST(ChosenChip, AnUnknownSettingKeepsItsNumberForTheMessage) {
    TSettingsExt none;
    EXPECT_EQ(ChosenChipNumber({9, 0}, none), 9);
    EXPECT_EQ(ChosenChipNumber({-2, 0}, none), -2);
    // A damaged record that happens to hold a chip's number builds nothing.
    const int32_t m2560 = ChipNumber(&Chip("atmega2560"));
    EXPECT_EQ(ChosenChipNumber({m2560, 0}, none), -1);
    TSettingsExt unknown;
    unknown.Controller = "atmega9999";
    EXPECT_EQ(ChosenChipNumber({3, 0}, unknown), -1);
    EXPECT_EQ(ChosenMcuData({3, 4}, unknown), (McuDataVal{-1, 4}));
}

TEST(ChosenChip, AProjectsControllerComesFirst) {
    TProject project;
    TSettingsExt ext;
    EXPECT_EQ(ChosenChip({1, 0}, ext, &project), &Chips()[1]) << "none of its own";
    project.Controller = "atmega2560";
    EXPECT_EQ(ChosenChip({1, 0}, ext, &project), &Chip("atmega2560"));
    EXPECT_EQ(ChosenChip({1, 0}, ext, nullptr), &Chips()[1]);
}

TEST(ChosenChip, StoringKeepsTheRecordReadableForOlderPrograms) {
    McuDataVal mcu{1, 3};
    TSettingsExt ext;
    StoreChosenChip(Chip("atmega2560"), mcu, ext);
    EXPECT_EQ(mcu, (McuDataVal{1, 3})) << "the old number stays";
    EXPECT_EQ(ext.Controller, "atmega2560");
    StoreChosenChip(Chip("atmega328p"), mcu, ext);
    EXPECT_EQ(mcu, (McuDataVal{3, 3}));
    EXPECT_EQ(ext.Controller, "");
    // A record number that an older program would not read becomes the default's.
    mcu.McuTyp = 42;
    StoreChosenChip(Chip("atmega2560"), mcu, ext);
    EXPECT_EQ(mcu.McuTyp, DefaultSettings.Set1.McuTyp);
    EXPECT_EQ(ChosenChip(mcu, ext), &Chip("atmega2560"));
}

}  // namespace
