// Which controller a build, a flash or the editor's colours are for. The
// settings keep one of the four old controllers as its number (McuTyp 0..3)
// and any other by its -mmcu name in the extension block; a project file may
// name its own. Everything below turns that into one entry of Chips().
//
// The tool chain's plans still carry the controller as a number, so every
// chip of the table has one: the old four keep 0..3, the others count from
// ChipNumberBase on (their place in Chips() plus the base). No number in
// between names a chip, so a damaged McuTyp of 4..999 stays as unknown as it
// always was.
#pragma once

#include <cstdint>

#include "project/chips/chips.h"
#include "project/project_file.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"

inline constexpr int32_t ChipNumberBase = 1000;

// The chip's number (see above); -1 for null.
int32_t ChipNumber(const TChip* chip);
// The chip of a number, available or not; null for a number that names none.
const TChip* ChipOfNumber(int32_t number);

// The controller the settings choose: the extension block's name when it
// holds one, else the old number. Null when that names no chip of the table
// or one that cannot be chosen (a damaged or foreign settings file).
const TChip* ChosenChip(const McuDataVal& mcu, const TSettingsExt& ext);
// The same, where a project's own controller comes first.
const TChip* ChosenChip(const McuDataVal& mcu, const TSettingsExt& ext, const TProject* project);

// The number of ChosenChip(mcu, ext) for the plans. When it is null, the
// number that the message "Unknown controller setting (n)" should show:
// the record's own value when that is outside 0..3, else -1.
int32_t ChosenChipNumber(const McuDataVal& mcu, const TSettingsExt& ext);
// mcu with McuTyp replaced by ChosenChipNumber, for the programmer plans.
McuDataVal ChosenMcuData(const McuDataVal& mcu, const TSettingsExt& ext);

// Stores chip as the settings' choice: one of the old four as its number
// (the name field cleared), any other by its -mmcu name, McuTyp then kept
// at the old number it holds (or the default's) so that an older program
// still reads a valid record.
void StoreChosenChip(const TChip& chip, McuDataVal& mcu, TSettingsExt& ext);
