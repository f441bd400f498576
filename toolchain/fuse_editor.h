// The fuse bytes field by field, as the bit editor shows and changes them:
// the values read from the chip (old) beside the ones being made (new),
// each field's bits and what they mean, and the edit a write makes of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolchain/fuse_bits.h"

class TFuseBitEdit {
public:
    struct TRow {
        size_t Byte;
        TFuseField Field;
    };

    // old: the chip's values (every byte the layout has); factory: the
    // values "Factory values" puts in place.
    TFuseBitEdit(const TFuseLayout& layout, const TFuseValues& old, const TFuseValues& factory);

    const TFuseLayout& Layout() const { return Layout_; }
    const std::vector<TRow>& Rows() const { return Rows_; }
    const TFuseValues& Old() const { return Old_; }
    const TFuseValues& New() const { return New_; }

    // The field's next value (step +1) or the one before (-1), round.
    void Cycle(size_t row, int step = 1);
    void Factory();
    void Revert();
    bool Changed(size_t row) const;
    bool AnyChange() const;

    // " lfuse CKSEL3..0     0010   1111   external crystal above 8 MHz":
    // a mark where it changes, the byte, the field, old and new bits, and
    // what the new value means; at most width characters.
    std::string RowText(size_t row, size_t width) const;
    // The column heads over RowText's columns.
    static std::string HeadText(size_t width);
    // What the field means now and after: "now: internal RC 8 MHz".
    std::string OldMeaning(size_t row) const;
    std::string NewMeaning(size_t row) const;
    // "lfuse 0x62 -> 0xcf  hfuse 0xdf  efuse 0xf9".
    std::string BytesText() const;

    // The bits that differ from the chip's, to be written over what the
    // chip holds when the write reads it again.
    TFuseEdit Edit() const;

private:
    uint8_t Value(const TFuseValues& values, size_t byte) const;

    TFuseLayout Layout_;
    TFuseValues Old_, New_, Factory_;
    std::vector<TRow> Rows_;
};
