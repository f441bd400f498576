// TEditBuffer: the byte block behind an editor's gap buffer. It only owns
// and resizes memory; the layout of text, gap and undo store inside it is
// the editor's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class TEditBuffer {
public:
    uint8_t* Data() const { return Block.get(); }
    size_t Size() const { return Bytes; }
    bool Empty() const { return !Block; }

    uint8_t& operator[](size_t I) const { return Block.get()[I]; }

    // Makes the block N bytes long, keeping its first min(N, Size()) bytes
    // where they are. Large blocks are resized in place by the allocator
    // where it can (page remapping), so growing a big text does not copy it.
    // False, with the block unchanged, when the memory is not there.
    bool Resize(size_t N) {
        void* P = std::realloc(Block.get(), N ? N : 1);
        if (!P) return false;
        (void)Block.release();
        Block.reset(static_cast<uint8_t*>(P));
        Bytes = N;
        return true;
    }

    void Release() {
        Block.reset();
        Bytes = 0;
    }

private:
    struct TFree {
        void operator()(uint8_t* P) const { std::free(P); }
    };
    std::unique_ptr<uint8_t, TFree> Block;
    size_t Bytes = 0;
};
