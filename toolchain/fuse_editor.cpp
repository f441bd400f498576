/*
 * Keeps the chip's fuse values, the factory's and the ones being made side by side, and lets edits
 * touch only the last. The constructor flattens the layout into rows, and a row's number is how a
 * field is addressed from then on; a number past the end changes nothing or gives an empty answer.
 * All changes stay in memory: at the end Edit turns the difference between old and new into a mask
 * and bits for the write.
 */
#include "toolchain/fuse_editor.h"

#include "toolchain/fuse_chip.h"

namespace {

// Columns of RowText: mark, byte, field, old, new, meaning.
constexpr size_t ByteColumn = 7, FieldColumn = 15, BitsColumn = 8;

std::string Pad(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

}  // namespace

TFuseBitEdit::TFuseBitEdit(const TFuseLayout& layout, const TFuseValues& old,
                           const TFuseValues& factory)
    : Layout_(layout), Old_(old), New_(old), Factory_(factory) {
    // Rows come in byte order, then in the layout's field order; a null name ends a byte's fields.
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!Layout_.Bytes[b].Memory) continue;
        for (const TFuseField& f : Layout_.Bytes[b].Fields) {
            if (!f.Name) break;
            Rows_.push_back({b, f});
        }
    }
}

uint8_t TFuseBitEdit::Value(const TFuseValues& values, size_t byte) const {
    // A byte without a value counts as 0xFF, all its fuses unprogrammed.
    return values.Byte[byte].value_or(0xFF);
}

void TFuseBitEdit::Cycle(size_t row, int step) {
    if (row >= Rows_.size()) return;
    const TRow& r = Rows_[row];
    const unsigned count = 1u << r.Field.Width;
    const uint8_t byte = Value(New_, r.Byte);
    // Wraps both ways: a four-bit field at 0 with step -1 gives 15, and at 15 with step +1 gives
    // 32 % 16 = 0.
    const unsigned next = (r.Field.Value(byte) + count + static_cast<unsigned>(step)) % count;
    New_.Byte[r.Byte] =
        static_cast<uint8_t>((byte & ~r.Field.Mask()) | ((next << r.Field.Shift) & r.Field.Mask()));
}

void TFuseBitEdit::Factory() {
    // Only the bits in use: the others keep what the chip reads.
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!Layout_.Bytes[b].Memory || !Factory_.Byte[b]) continue;
        const uint8_t used = Layout_.Bytes[b].Used();
        // Starts from the old byte, not the edited one: old 0x05, used 0x07 and factory 0xFF give
        // 0x07.
        New_.Byte[b] = static_cast<uint8_t>((Value(Old_, b) & ~used) | (*Factory_.Byte[b] & used));
    }
}

void TFuseBitEdit::Revert() {
    New_ = Old_;
}

bool TFuseBitEdit::Changed(size_t row) const {
    if (row >= Rows_.size()) return false;
    const TRow& r = Rows_[row];
    // Compares the field alone, so a change to its neighbour in the same byte does not mark this
    // row.
    return r.Field.Value(Value(Old_, r.Byte)) != r.Field.Value(Value(New_, r.Byte));
}

bool TFuseBitEdit::AnyChange() const {
    for (size_t row = 0; row < Rows_.size(); ++row)
        if (Changed(row)) return true;
    return false;
}

std::string TFuseBitEdit::HeadText(size_t width) {
    std::string text = Pad(" Byte", ByteColumn) + Pad("Field", FieldColumn) +
                       Pad("Old", BitsColumn) + Pad("New", BitsColumn) + "Meaning of the new";
    return text.substr(0, width);
}

std::string TFuseBitEdit::RowText(size_t row, size_t width) const {
    if (row >= Rows_.size()) return {};
    const TRow& r = Rows_[row];
    std::string text =
        Pad(std::string(Changed(row) ? "*" : " ") + Layout_.Bytes[r.Byte].Memory, ByteColumn) +
        Pad(r.Field.Name, FieldColumn) + Pad(r.Field.Digits(Value(Old_, r.Byte)), BitsColumn) +
        Pad(r.Field.Digits(Value(New_, r.Byte)), BitsColumn) + NewMeaning(row);
    return text.substr(0, width);
}

std::string TFuseBitEdit::OldMeaning(size_t row) const {
    return row < Rows_.size() ? FieldMeaning(Layout_, Rows_[row].Field, Old_) : std::string();
}

std::string TFuseBitEdit::NewMeaning(size_t row) const {
    return row < Rows_.size() ? FieldMeaning(Layout_, Rows_[row].Field, New_) : std::string();
}

std::string TFuseBitEdit::BytesText() const {
    std::string text;
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!Layout_.Bytes[b].Memory) continue;
        if (!text.empty()) text += "  ";
        text += std::string(Layout_.Bytes[b].Memory) + " " + FuseHex(Value(Old_, b));
        if (Value(Old_, b) != Value(New_, b)) text += " -> " + FuseHex(Value(New_, b));
    }
    return text;
}

TFuseEdit TFuseBitEdit::Edit() const {
    TFuseEdit edit;
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!Layout_.Bytes[b].Memory) continue;
        // With all bits in use, 0x62 to 0xCF gives mask 0xAD and bits 0x8D.
        edit.Mask[b] =
            static_cast<uint8_t>((Value(Old_, b) ^ Value(New_, b)) & Layout_.Bytes[b].Used());
        edit.Bits[b] = static_cast<uint8_t>(Value(New_, b) & edit.Mask[b]);
    }
    return edit;
}
