// TTextSource: read access to a text that may lie in more than one piece,
// as the editor's gap buffer keeps it (before the gap and after it). The
// colouring, bracket and UTF-8 code reads text only through it, so it works
// the same on the editor's buffer and on a plain byte string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TTextSource {
public:
    virtual ~TTextSource() = default;

    // Number of bytes in the text.
    virtual uint32_t Length() const = 0;
    // The bytes stored together from position P on: never empty while P is
    // below Length(), empty at or past it.
    virtual std::span<const uint8_t> Run(uint32_t P) const = 0;
    // The bytes stored together that end at position P: never empty while
    // P is above 0.
    virtual std::span<const uint8_t> RunBefore(uint32_t P) const = 0;

    // The byte at P; 0 at or past the end.
    uint8_t At(uint32_t P) const;
    // Copies up to N bytes from P into Out; returns how many there were.
    size_t Copy(uint32_t P, uint8_t* Out, size_t N) const;
    // The first CR or LF at or after P; Length() when there is none.
    uint32_t LineEnd(uint32_t P) const;
    // The start of the line after the one that holds P: past its CR or LF,
    // or past both of a CR LF or LF CR pair; Length() on the last line.
    uint32_t NextLine(uint32_t P) const;
    // Just after the last CR or LF before P; 0 when there is none.
    uint32_t LineStart(uint32_t P) const;
};

// A text held in one piece of memory, which must outlive it.
class TMemoryText : public TTextSource {
public:
    TMemoryText() = default;
    TMemoryText(const uint8_t* Data, uint32_t Size) : Bytes(Data), Size(Size) {}
    // The bytes are not copied: a temporary string would leave it dangling.
    explicit TMemoryText(std::string&&) = delete;
    explicit TMemoryText(std::string_view S)
        : Bytes(reinterpret_cast<const uint8_t*>(S.data())),
          Size(static_cast<uint32_t>(S.size())) {}

    uint32_t Length() const override { return Size; }
    std::span<const uint8_t> Run(uint32_t P) const override {
        return P < Size ? std::span<const uint8_t>(Bytes + P, Size - P)
                        : std::span<const uint8_t>();
    }
    std::span<const uint8_t> RunBefore(uint32_t P) const override {
        return std::span<const uint8_t>(Bytes, P < Size ? P : Size);
    }

private:
    const uint8_t* Bytes = nullptr;
    uint32_t Size = 0;
};
