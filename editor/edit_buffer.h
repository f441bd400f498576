// TEditBuffer: the byte block behind an editor's gap buffer. It only owns
// and resizes memory; the layout of text, gap and undo store inside it is
// the editor's business.
//
// The block is a private memory mapping. Resizing remaps it, so growing a
// large text by one more 4096-byte step moves page tables instead of
// copying the text into fresh memory.
#pragma once

#include <cstddef>
#include <cstdint>

class TEditBuffer {
public:
    TEditBuffer() = default;
    ~TEditBuffer() { Release(); }
    TEditBuffer(const TEditBuffer&) = delete;
    TEditBuffer& operator=(const TEditBuffer&) = delete;

    uint8_t* Data() const { return Block; }
    size_t Size() const { return Bytes; }
    bool Empty() const { return Block == nullptr; }

    uint8_t& operator[](size_t I) const { return Block[I]; }

    // Makes the block N bytes long, keeping its first min(N, Size()) bytes.
    // False, with the block unchanged, when the memory is not there.
    bool Resize(size_t N);
    void Release();

private:
    uint8_t* Block = nullptr;
    size_t Bytes = 0;
    size_t Mapped = 0;  // length of the mapping: Bytes rounded up to pages
};
