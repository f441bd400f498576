#include "editor/edit_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

size_t PageSize() {
    static const size_t Size = [] {
        long P = sysconf(_SC_PAGESIZE);
        return P > 0 ? static_cast<size_t>(P) : size_t{4096};
    }();
    return Size;
}

size_t RoundToPages(size_t N) {
    size_t Page = PageSize();
    if (N == 0) return Page;
    return (N + Page - 1) / Page * Page;
}

// Texts of some megabytes are worth huge pages: far fewer page faults when a
// file is read in and fewer TLB misses when the cursor runs over it.
void AdviseHuge(void* P, size_t N) {
    if (N >= (size_t{2} << 20)) (void)madvise(P, N, MADV_HUGEPAGE);
}

}  // namespace

bool TEditBuffer::Resize(size_t N) {
    size_t Want = RoundToPages(N);
    if (Want < N) return false;  // overflow
    if (!Block) {
        void* P = mmap(nullptr, Want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (P == MAP_FAILED) return false;
        AdviseHuge(P, Want);
        Block = static_cast<uint8_t*>(P);
        Mapped = Want;
    } else if (Want != Mapped) {
        void* P = mremap(Block, Mapped, Want, MREMAP_MAYMOVE);
        if (P == MAP_FAILED) {
            // Remapping can fail where a fresh block can still be had.
            P = mmap(nullptr, Want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (P == MAP_FAILED) return false;
            std::memcpy(P, Block, std::min(Bytes, N));
            munmap(Block, Mapped);
        }
        if (Want > Mapped) AdviseHuge(P, Want);
        Block = static_cast<uint8_t*>(P);
        Mapped = Want;
    }
    Bytes = N;
    return true;
}

void TEditBuffer::Release() {
    if (Block) munmap(Block, Mapped);
    Block = nullptr;
    Bytes = 0;
    Mapped = 0;
}
