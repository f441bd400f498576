/*
 * Converts between table entries, the numbers that plans carry and the two settings fields. A name
 * in the extension block is looked up in place of McuTyp, and StoreChosenChip writes both fields
 * to suit that order. Lookups answer with a table entry or null.
 */
#include "project/chosen_chip.h"

int32_t ChipNumber(const TChip* chip) {
    if (!chip) return -1;
    const int32_t old = McuTypOfChip(*chip);
    if (old >= 0) return old;
    const std::span<const TChip> all = Chips();
    // Pointer subtraction gives the table index, so chip must point into Chips() itself, not at a
    // copy. Index 7 becomes 1007.
    return ChipNumberBase + static_cast<int32_t>(chip - all.data());
}

const TChip* ChipOfNumber(int32_t number) {
    if (const TChip* old = ChipOfMcuTyp(number)) return old;
    const std::span<const TChip> all = Chips();
    if (number < ChipNumberBase) return nullptr;
    const auto at = static_cast<size_t>(number - ChipNumberBase);
    // The old four are reached by their own numbers only.
    if (at >= all.size() || McuTypOfChip(all[at]) >= 0) return nullptr;
    return &all[at];
}

const TChip* ChosenChip(const McuDataVal& mcu, const TSettingsExt& ext) {
    const TChip* chip =
        ext.Controller.empty() ? ChipOfMcuTyp(mcu.McuTyp) : FindChip(ext.Controller);
    return chip && chip->Available() ? chip : nullptr;
}

const TChip* ChosenChip(const McuDataVal& mcu, const TSettingsExt& ext, const TProject* project) {
    if (project && !project->Controller.empty()) {
        // A project controller that is not in the table or is unavailable gives null; the settings
        // are not tried instead.
        const TChip* chip = FindChip(project->Controller);
        return chip && chip->Available() ? chip : nullptr;
    }
    return ChosenChip(mcu, ext);
}

int32_t ChosenChipNumber(const McuDataVal& mcu, const TSettingsExt& ext) {
    if (const TChip* chip = ChosenChip(mcu, ext)) return ChipNumber(chip);
    // Nothing to build for: a number that names no chip, for the message.
    if (ext.Controller.empty() && !ChipOfNumber(mcu.McuTyp)) return mcu.McuTyp;
    // An McuTyp like 1005 may name a chip although the settings cannot choose it that way.
    // Returning it would look like a valid choice.
    return -1;
}

McuDataVal ChosenMcuData(const McuDataVal& mcu, const TSettingsExt& ext) {
    return {ChosenChipNumber(mcu, ext), mcu.Flasher};
}

void StoreChosenChip(const TChip& chip, McuDataVal& mcu, TSettingsExt& ext) {
    const int32_t old = McuTypOfChip(chip);
    if (old >= 0) {
        mcu.McuTyp = old;
        ext.Controller.clear();
        return;
    }
    ext.Controller = chip.Mmcu;
    if (!ChipOfMcuTyp(mcu.McuTyp)) mcu.McuTyp = DefaultSettings.Set1.McuTyp;
}
