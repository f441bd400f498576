// TEditBuffer: the byte block behind an editor's gap buffer. It only owns
// and resizes memory; the layout of text and gap inside it is the editor's
// business.
//
// The block is a private memory mapping. Resizing remaps it, so growing a
// large text by one more 4096-byte step moves page tables instead of
// copying the text into fresh memory. Opening space in the middle (Open)
// does the same for the bytes behind the new space: their pages move up,
// only the one page that the opening cuts through is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
    // Makes the block D bytes longer with the bytes from At on moved up by
    // D: bytes [0, At) stay, [At, Size()) go to [At + D, Size() + D), and
    // the D bytes from At hold nothing worth reading. At is at most Size().
    // Blocks of some megabytes move whole pages when D is a multiple of the
    // page size; anything else is copied. False, with the block unchanged,
    // when the memory is not there.
    bool Open(size_t At, size_t D);
    void Release();

private:
    bool OpenByCopy(size_t At, size_t D);
    bool OpenByPages(size_t At, size_t D);
    bool Consolidate();

    uint8_t* Block = nullptr;
    size_t Bytes = 0;
    size_t Mapped = 0;  // length of the mapping: Bytes rounded up to pages
    // Offsets inside the mapping where the kernel may keep it as separate
    // mappings (pages moved by Open keep their own). Pages are moved piece
    // by piece between them, as older kernels move only one mapping per call.
    std::vector<size_t> Seams;
};
