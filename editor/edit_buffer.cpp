#include "editor/edit_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t HugePage = size_t{2} << 20;
// Pieces a block may be made of before half of them are put together again
// (see Consolidate): every piece costs a call when pages move, and the
// kernel a mapping of its own.
constexpr size_t MaxSeams = 64;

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
    if (N >= HugePage) (void)madvise(P, N, MADV_HUGEPAGE);
}

uint8_t* MapFresh(size_t N) {
    void* P = mmap(nullptr, N, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return P == MAP_FAILED ? nullptr : static_cast<uint8_t*>(P);
}

// A fresh mapping of N bytes whose address leaves Residue modulo 2 MiB.
// Pages moved between addresses that agree modulo 2 MiB go over in whole
// page tables, 512 pages in one step, instead of page by page.
uint8_t* MapAligned(size_t N, uintptr_t Residue) {
    uint8_t* P = MapFresh(N + HugePage);
    if (!P) return MapFresh(N);
    uintptr_t Base = reinterpret_cast<uintptr_t>(P);
    uintptr_t Start = Base + ((Residue - Base) & (HugePage - 1));
    uintptr_t End = Start + N;
    if (Start > Base) munmap(P, Start - Base);
    if (Base + N + HugePage > End) munmap(reinterpret_cast<void*>(End), Base + N + HugePage - End);
    return reinterpret_cast<uint8_t*>(Start);
}

// Moves N bytes of whole pages from Old to New, where New lies in a mapping
// of our own. When the kernel will not move them, they are copied and their
// old pages released, so the result is the same either way.
void MovePiece(uint8_t* Old, size_t N, uint8_t* New) {
    if (N == 0) return;
    void* P = mremap(Old, N, N, MREMAP_MAYMOVE | MREMAP_FIXED, New);
    if (P != MAP_FAILED) return;
    std::memcpy(New, Old, N);
    munmap(Old, N);
}

}  // namespace

bool TEditBuffer::Resize(size_t N) {
    size_t Want = RoundToPages(N);
    if (Want < N) return false;  // overflow
    if (!Block) {
        uint8_t* P = MapFresh(Want);
        if (!P) return false;
        AdviseHuge(P, Want);
        Block = P;
        Mapped = Want;
        Seams.clear();
    } else if (Mapped < HugePage && Want >= HugePage) {
        // A small block that becomes a large one (a file being loaded) is
        // copied to a fresh block that starts on a huge page: remapped, it
        // would start anywhere, and the pages up to the first huge page
        // boundary would come one by one.
        uint8_t* P = MapAligned(Want, 0);
        if (!P) return false;
        AdviseHuge(P, Want);
        std::memcpy(P, Block, std::min(Bytes, N));
        munmap(Block, Mapped);
        Block = P;
        Mapped = Want;
        Seams.clear();
    } else if (Want != Mapped) {
        void* P = mremap(Block, Mapped, Want, MREMAP_MAYMOVE);
        if (P == MAP_FAILED) {
            // Remapping can fail where a fresh block can still be had (a
            // block made of moved pieces cannot grow in one piece).
            P = MapFresh(Want);
            if (!P) return false;
            std::memcpy(P, Block, std::min(Bytes, N));
            munmap(Block, Mapped);
            Seams.clear();
        }
        if (Want > Mapped) AdviseHuge(P, Want);
        Block = static_cast<uint8_t*>(P);
        Mapped = Want;
        std::erase_if(Seams, [&](size_t S) { return S >= Want; });
    }
    Bytes = N;
    return true;
}

bool TEditBuffer::Open(size_t At, size_t D) {
    if (At > Bytes) return false;
    if (D == 0) return true;
    if (Bytes + D < Bytes) return false;
    // Without a fresh mapping for the pages, the bytes are copied.
    if (Block && Mapped >= HugePage && D % PageSize() == 0 &&
        (Seams.size() < MaxSeams || Consolidate()) && OpenByPages(At, D))
        return true;
    return OpenByCopy(At, D);
}

// Typing in one place leaves a trail of one-page pieces behind the cursor.
// The shortest stretch of the block that holds half of the seams is copied
// into one fresh mapping, which then takes the stretch's place in one step;
// the bytes there never change meanwhile. False when the memory is not
// there (the block is unchanged).
bool TEditBuffer::Consolidate() {
    std::vector<size_t> Ends;
    Ends.reserve(Seams.size() + 2);
    Ends.push_back(0);
    Ends.insert(Ends.end(), Seams.begin(), Seams.end());
    Ends.push_back(Mapped);
    const size_t Step = Seams.size() / 2 + 1;  // ends spanned by the stretch
    size_t Best = 0;
    for (size_t I = 0; I + Step < Ends.size(); ++I)
        if (Ends[I + Step] - Ends[I] < Ends[Best + Step] - Ends[Best]) Best = I;
    const size_t From = Ends[Best], Span = Ends[Best + Step] - From;
    uint8_t* P = MapFresh(Span);
    if (!P) return false;
    AdviseHuge(P, Span);
    std::memcpy(P, Block + From, Span);
    if (mremap(P, Span, Span, MREMAP_MAYMOVE | MREMAP_FIXED, Block + From) == MAP_FAILED) {
        munmap(P, Span);
        return false;
    }
    std::erase_if(Seams, [&](size_t S) { return S > From && S < From + Span; });
    return true;
}

bool TEditBuffer::OpenByCopy(size_t At, size_t D) {
    size_t Old = Bytes;
    if (Seams.empty()) {
        if (!Resize(Old + D)) return false;
        std::memmove(Block + At + D, Block + At, Old - At);
        return true;
    }
    // A block of many pieces starts over as one mapping.
    size_t Want = RoundToPages(Old + D);
    if (Want < Old + D) return false;
    uint8_t* P = MapFresh(Want);
    if (!P) return false;
    AdviseHuge(P, Want);
    std::memcpy(P, Block, At);
    std::memcpy(P + At + D, Block + At, Old - At);
    munmap(Block, Mapped);
    Block = P;
    Mapped = Want;
    Bytes = Old + D;
    Seams.clear();
    return true;
}

// The pages from the one that At cuts through (at Split) move up by D into
// a fresh mapping of the new size, the pages before it move to its start,
// and the few bytes before At on the cut page are copied back down. Each
// part moves piece by piece between the seams; the old mapping is gone
// afterwards, piece by piece too, so nothing mapped meanwhile by others is
// ever touched.
bool TEditBuffer::OpenByPages(size_t At, size_t D) {
    const size_t Split = At / PageSize() * PageSize();
    const size_t NewMapped = Mapped + D;
    if (NewMapped < Mapped) return false;
    // The larger part moves in whole page tables; the other page by page.
    const bool HeadLarger = Split >= Mapped - Split;
    const uintptr_t Residue =
        (reinterpret_cast<uintptr_t>(Block) - (HeadLarger ? 0 : D)) & (HugePage - 1);
    uint8_t* New = MapAligned(NewMapped, Residue);
    if (!New) return false;
    AdviseHuge(New, NewMapped);

    auto Move = [&](size_t From, size_t To, size_t Shift) {
        size_t Start = From;
        for (size_t S : Seams) {
            if (S <= Start || S >= To) continue;
            MovePiece(Block + Start, S - Start, New + Start + Shift);
            Start = S;
        }
        MovePiece(Block + Start, To - Start, New + Start + Shift);
    };
    Move(Split, Mapped, D);
    Move(0, Split, 0);
    std::memcpy(New + Split, New + Split + D, At - Split);

    std::vector<size_t> NewSeams;
    NewSeams.reserve(Seams.size() + 2);
    for (size_t S : Seams) {
        if (S < Split) NewSeams.push_back(S);
    }
    if (Split > 0) NewSeams.push_back(Split);
    NewSeams.push_back(Split + D);
    for (size_t S : Seams) {
        if (S > Split) NewSeams.push_back(S + D);
    }
    std::erase_if(NewSeams, [&](size_t S) { return S >= NewMapped; });
    Seams = std::move(NewSeams);

    Block = New;
    Mapped = NewMapped;
    Bytes += D;
    return true;
}

void TEditBuffer::Release() {
    if (Block) munmap(Block, Mapped);
    Block = nullptr;
    Bytes = 0;
    Mapped = 0;
    Seams.clear();
}
