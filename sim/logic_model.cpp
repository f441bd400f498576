/*
 * Turns a recorded pin trace into rows of text cells, with a ruler, two cursors and a zoomable
 * time window. Reload walks the whole trace once and leaves behind the changed pins, the first and
 * last cycle and a checkpoint for each block of events; BuildRows then picks the rows. The drawing
 * and the edge search start from those checkpoints instead of from the first event. Left,
 * CyclesPerCell and Cells define the window, and the methods that zoom, scroll or move a cursor
 * end by clamping Left to the recording. Cycles are added and multiplied with saturation, so
 * extreme values stick at the largest cycle.
 */
#include "sim/logic_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

// a + b without wrapping past the largest cycle.
uint64_t AddSat(uint64_t a, uint64_t b) {
    // The test subtracts instead of adding, so it cannot wrap itself.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t MulSat(uint64_t a, uint64_t b) {
    // Dividing first finds the overflow before it happens; the test for b == 0 comes first because
    // the division would fail on it.
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

std::string Fixed3(double v, const char* unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f %s", v, unit);
    return text;
}

// A UART byte as it stands on its row: the character where it is one
// that shows, its value in hex otherwise.
std::u32string ByteLabel(uint8_t b) {
    // A space counts as not showing and becomes "20", since a blank cell would look like no byte
    // at all.
    if (b > 0x20 && b < 0x7F) return std::u32string(1, static_cast<char32_t>(b));
    static const char* digits = "0123456789ABCDEF";
    return {static_cast<char32_t>(digits[b >> 4]), static_cast<char32_t>(digits[b & 15])};
}

// A round time for the ruler, in the unit that fits its step: "0 ms",
// "1.5 ms", "20 µs".
std::string RulerLabel(double seconds, double step) {
    // The step picks the unit, not the time, so that all labels of one ruler share it: with a step
    // of 0.0005 s, 0.0015 s reads "1500 µs".
    const char* unit = "s";
    double scale = 1;
    if (step < 1e-6) {
        unit = "ns";
        scale = 1e9;
    } else if (step < 1e-3) {
        unit = "µs";
        scale = 1e6;
    } else if (step < 1) {
        unit = "ms";
        scale = 1e3;
    }
    // + 0.0 turns a rounded -0 into 0.
    const double v = std::round(seconds * scale * 1000) / 1000 + 0.0;
    char text[48];
    std::snprintf(text, sizeof text, "%.10g %s", v == 0 ? 0.0 : v, unit);
    return text;
}

// Counts characters by leaving out UTF-8 continuation bytes (10xxxxxx): "20 µs" is 6 bytes but 5
// characters.
int Utf8Length(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// The magnitude chooses the unit and the sign is kept: 0.0015 gives "1.500 ms". Zero is taken
// first, as it would otherwise come out in ns.
std::string LogicTimeText(double seconds) {
    const double a = std::fabs(seconds);
    if (a == 0) return "0.000 s";
    if (a < 1e-6) return Fixed3(seconds * 1e9, "ns");
    if (a < 1e-3) return Fixed3(seconds * 1e6, "µs");
    if (a < 1) return Fixed3(seconds * 1e3, "ms");
    return Fixed3(seconds, "s");
}

std::string LogicFrequencyText(double hz) {
    if (hz >= 1e6) return Fixed3(hz / 1e6, "MHz");
    if (hz >= 1e3) return Fixed3(hz / 1e3, "kHz");
    return Fixed3(hz, "Hz");
}

std::string LogicCellsUtf8(const std::u32string& cells) {
    std::string out;
    for (char32_t c : cells) {
        // One to three bytes a character, which covers code points up to 0xFFFF; cells must not
        // hold larger ones. U+2500, for example, becomes E2 94 80.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TLogicModel::TLogicModel(const TPinTrace& trace, std::vector<uint8_t> pins)
    : Trace(trace), PinMask(std::move(pins)) {
    Reload();
}

void TLogicModel::SetPins(std::vector<uint8_t> pins) {
    // Row numbers held from before are stale after this, because the list is built anew; the
    // window and the cursors stay.
    PinMask = std::move(pins);
    BuildRows();
}

void TLogicModel::ShowAllPins(bool all) {
    AllPinRows = all;
    BuildRows();
}

// Must run before anything is drawn or searched: the checkpoints, First and Last are set nowhere
// else. It also puts both cursors back to the start and the zoom back to the whole trace.
void TLogicModel::Reload() {
    const std::size_t ports = Trace.Ports.size();
    // A port without a start level begins with all pins low.
    std::vector<uint8_t> levels(ports, 0);
    for (std::size_t p = 0; p < ports && p < Trace.StartLevels.size(); ++p)
        levels[p] = Trace.StartLevels[p];
    Changed.assign(ports, 0);
    UartTxSeen.clear();
    UartRxSeen.clear();
    Checkpoints.clear();
    // One walk: what changed, and for every block of CheckpointStep events
    // the levels before it and what it changed, so that drawing any part
    // of the trace starts a short walk away and steps over whole blocks.
    const std::size_t n = Trace.Size();
    // An empty trace gets no checkpoint at all, so code that uses them has to cope with an empty
    // list.
    Checkpoints.reserve(n / CheckpointStep + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % CheckpointStep == 0)
            Checkpoints.push_back(
                {levels, std::vector<uint8_t>(ports), std::vector<uint8_t>(ports)});
        TBlock& block = Checkpoints.back();
        const TPinEvent& e = Trace[i];
        if (e.Kind == TPinEvent::Levels) {
            if (e.Port < ports) {
                // The bits that differ: 0101 followed by 0110 gives 0011. Writing the same value
                // again gives 0 and counts as no change.
                const uint8_t diff = static_cast<uint8_t>(levels[e.Port] ^ e.Value);
                Changed[e.Port] |= diff;
                // Twice has to be updated before Once; the other way round, a pin's first change
                // in the block would already count as its second.
                block.Twice[e.Port] |= block.Once[e.Port] & diff;
                block.Once[e.Port] |= diff;
                levels[e.Port] = e.Value;
            }
        } else {
            block.Bytes = true;
            std::vector<uint8_t>& seen = e.Kind == TPinEvent::UartOut ? UartTxSeen : UartRxSeen;
            if (seen.size() <= e.Port) seen.resize(e.Port + 1u, 0);
            seen[e.Port] = 1;
        }
    }
    First = Trace.StartCycle;
    if (n > 0) First = std::min(First, Trace[0].Cycle);
    // Last is at least one cycle after First, so the span is not empty even without events. Taking
    // the final event's cycle relies on the trace being in order of time.
    Last = std::max(AddSat(First, 1), n > 0 ? Trace[n - 1].Cycle : 0);
    Cursor[0] = Cursor[1] = First;
    Moving = 0;
    // BuildRows needs Changed and the UART lists, and FitScale needs First and Last, so both come
    // after the walk.
    BuildRows();
    CyclesPerCell = FitScale();
    Left = First;
}

// The row order is fixed: ports in turn, bits 0 to 7 within each, then TX before RX for each UART.
void TLogicModel::BuildRows() {
    RowList.clear();
    for (std::size_t p = 0; p < Trace.Ports.size(); ++p) {
        // A port beyond the end of PinMask shows all its pins, so an empty mask hides nothing.
        const uint8_t mask = p < PinMask.size() ? PinMask[p] : 0xFF;
        // With a mask of 0x0F and changes in 0x3C, this leaves 0x0C: rows for bits 2 and 3.
        // AllPinRows drops the condition on changes but still obeys the mask.
        const uint8_t shown = AllPinRows ? mask : static_cast<uint8_t>(mask & Changed[p]);
        for (uint8_t bit = 0; bit < 8; ++bit)
            if (shown >> bit & 1)
                RowList.push_back({TLogicRow::Pin, static_cast<uint8_t>(p), bit,
                                   PinName(static_cast<uint8_t>(p), bit)});
    }
    // The pin mask has no say here: a UART direction gets a row as soon as it carried one byte.
    const std::size_t uarts = std::max(UartTxSeen.size(), UartRxSeen.size());
    for (std::size_t u = 0; u < uarts; ++u) {
        const std::string name = "UART" + std::to_string(u);
        if (u < UartTxSeen.size() && UartTxSeen[u])
            RowList.push_back({TLogicRow::UartTx, static_cast<uint8_t>(u), 0, name + " TX"});
        if (u < UartRxSeen.size() && UartRxSeen[u])
            RowList.push_back({TLogicRow::UartRx, static_cast<uint8_t>(u), 0, name + " RX"});
    }
}

std::string TLogicModel::PinName(uint8_t port, uint8_t bit) const {
    const char letter = port < Trace.Ports.size() ? Trace.Ports[port] : '?';
    return std::string("P") + letter + static_cast<char>('0' + bit);
}

double TLogicModel::SecondsAt(uint64_t cycle) const {
    // Times count from First. An earlier cycle gives 0, since the unsigned subtraction would wrap.
    return cycle <= First ? 0.0
                          : static_cast<double>(cycle - First) / static_cast<double>(ClockHz());
}

// The levels just before event i, which is itself not applied. i may equal the trace size, which
// gives the levels at the end.
std::vector<uint8_t> TLogicModel::LevelsBefore(std::size_t i) const {
    const std::size_t ports = Trace.Ports.size();
    i = std::min(i, Trace.Size());
    std::vector<uint8_t> levels;
    std::size_t from = 0;
    if (!Checkpoints.empty()) {
        // When the size is an exact multiple of CheckpointStep, i at the end points one past the
        // last checkpoint. The minimum then takes the last block and the loop below walks all of
        // it.
        const std::size_t k = std::min(i / CheckpointStep, Checkpoints.size() - 1);
        levels = Checkpoints[k].Levels;
        from = k * CheckpointStep;
    } else {
        levels.assign(ports, 0);
        for (std::size_t p = 0; p < ports && p < Trace.StartLevels.size(); ++p)
            levels[p] = Trace.StartLevels[p];
    }
    for (std::size_t j = from; j < i; ++j) {
        const TPinEvent& e = Trace[j];
        if (e.Kind == TPinEvent::Levels && e.Port < ports) levels[e.Port] = e.Value;
    }
    return levels;
}

uint8_t TLogicModel::PortLevelBefore(std::size_t i, uint8_t port) const {
    const std::vector<uint8_t> levels = LevelsBefore(i);
    return port < levels.size() ? levels[port] : 0;
}

bool TLogicModel::LevelAt(uint8_t port, uint8_t bit, uint64_t cycle) const {
    // Events at the cycle itself are not counted; a caller who wants them passes the cycle after,
    // as LevelText does.
    return PortLevelBefore(Trace.LowerBound(cycle), port) >> bit & 1;
}

// --- the time window

void TLogicModel::SetWidth(int cells) {
    // At least one cell, because FitScale divides by Cells.
    Cells = std::max(cells, 1);
    // A wider window may fit the trace at a smaller scale, so the scale comes down to that;
    // otherwise the zoom stays as it was.
    CyclesPerCell = std::min(CyclesPerCell, FitScale());
    ClampOffset();
}

uint64_t TLogicModel::FitScale() const {
    // Both ends count, hence the + 1, and the division rounds up so that the last cycle still has
    // a cell. For cycles 0 to 1000 in 80 cells, (1001 + 79) / 80 = 13 cycles a cell, which covers
    // 1040; 12 would cover just 960.
    const uint64_t span = Last - First + 1;
    const uint64_t w = static_cast<uint64_t>(Cells);
    return std::max<uint64_t>(1, (span + w - 1) / w);
}

void TLogicModel::ClampOffset() {
    const uint64_t shown = MulSat(CyclesPerCell, static_cast<uint64_t>(Cells));
    const uint64_t end = AddSat(Last, 1);
    // The furthest left edge puts the cycle after Last at the right border: First 0, Last 999 and
    // 10 cells of 20 cycles give 1000 - 200 = 800. When everything fits it is First, and so the
    // clamp below has its bounds in order.
    const uint64_t maxLeft = end > shown && end - shown > First ? end - shown : First;
    Left = std::clamp(Left, First, maxLeft);
}

uint64_t TLogicModel::CycleAtColumn(int col) const {
    if (col <= 0) return Left;
    return AddSat(Left, MulSat(CyclesPerCell, static_cast<uint64_t>(col)));
}

int64_t TLogicModel::ColumnOf(uint64_t cycle) const {
    // Rounds away from the window so that no cycle before Left gets column 0: with Left at 100 and
    // 10 cycles a cell, 99 to 90 give -1 and 89 gives -2.
    if (cycle < Left) return -1 - static_cast<int64_t>((Left - cycle - 1) / CyclesPerCell);
    const uint64_t col = (cycle - Left) / CyclesPerCell;
    return col > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(col);
}

void TLogicModel::SetScale(uint64_t scale, int col) {
    // Read before the scale changes, since this is the cycle to hold under col. With Left 1000,
    // scale 10 and col 20 it is 1200; at scale 5, Left becomes 1200 - 100 = 1100.
    const uint64_t anchor = CycleAtColumn(col);
    CyclesPerCell = std::clamp<uint64_t>(scale, 1, FitScale());
    const uint64_t back = MulSat(CyclesPerCell, static_cast<uint64_t>(std::max(col, 0)));
    // The 0 stands in for a negative result; ClampOffset lifts it to First.
    Left = anchor > back ? anchor - back : 0;
    ClampOffset();
}

namespace {
// Where zooming holds still: the moving cursor when it is in view, the
// middle of the window otherwise.
int ZoomColumn(const TLogicModel& m) {
    const int64_t col = m.ColumnOf(m.Cursor[m.Moving]);
    return col >= 0 && col < m.Width() ? static_cast<int>(col) : m.Width() / 2;
}
}  // namespace

void TLogicModel::ZoomIn() {
    const int col = ZoomColumn(*this);
    const uint64_t cursor = Cursor[Moving];
    const bool onCursor = ColumnOf(cursor) == col;
    // Halving a scale of 1 gives 0, which SetScale raises to 1 again.
    SetScale(CyclesPerCell / 2, col);
    // The cursor's own cycle stays under it, not just its cell.
    if (onCursor) {
        // SetScale holds the start of the cell. With Left 0, scale 10 and the cursor at 57 in
        // column 5, it keeps 50 and moves Left to 25, which puts 57 in column 6. Setting Left to
        // 57 - 25 = 32 keeps the cursor in column 5.
        const uint64_t back = MulSat(CyclesPerCell, static_cast<uint64_t>(col));
        Left = cursor > back ? cursor - back : 0;
        ClampOffset();
    }
}

void TLogicModel::ZoomOut() {
    // SetScale stops the doubling at FitScale, so zooming out ends with the whole trace in view.
    SetScale(MulSat(CyclesPerCell, 2), ZoomColumn(*this));
}

void TLogicModel::ZoomFit() {
    CyclesPerCell = FitScale();
    Left = First;
}

void TLogicModel::SetOffset(uint64_t cycle) {
    Left = cycle;
    ClampOffset();
}

void TLogicModel::ScrollCells(int64_t cells) {
    const uint64_t by = MulSat(CyclesPerCell, static_cast<uint64_t>(cells < 0 ? -cells : cells));
    Left = cells < 0 ? (Left > by ? Left - by : 0) : AddSat(Left, by);
    ClampOffset();
}

// --- drawing

std::u32string TLogicModel::RowCells(std::size_t r) const {
    // Draws every row to return one; to show several, call AllRowCells once.
    std::vector<std::u32string> all = AllRowCells();
    return r < all.size() ? all[r] : std::u32string(static_cast<std::size_t>(Cells), U' ');
}

// One pass over the events serves all rows: i moves on from column to column, and levels is kept
// as the state just before event i. Whatever moves i must bring levels along.
std::vector<std::u32string> TLogicModel::AllRowCells() const {
    const std::size_t rows = RowList.size();
    const std::size_t width = static_cast<std::size_t>(Cells);
    std::vector<std::u32string> out(rows, std::u32string(width, U' '));
    if (rows == 0) return out;
    const std::size_t ports = Trace.Ports.size();
    // Per port, its rows' bits; per UART direction, its row.
    std::vector<std::vector<std::pair<std::size_t, uint8_t>>> pinRows(ports);
    std::vector<uint8_t> shown(ports, 0);
    std::vector<int> txRow, rxRow;
    for (std::size_t r = 0; r < rows; ++r) {
        const TLogicRow& row = RowList[r];
        if (row.Kind == TLogicRow::Pin) {
            if (row.Port < ports) {
                pinRows[row.Port].push_back({r, row.Bit});
                shown[row.Port] |= static_cast<uint8_t>(1u << row.Bit);
            }
            continue;
        }
        std::vector<int>& map = row.Kind == TLogicRow::UartTx ? txRow : rxRow;
        // Maps a UART number to its row; -1 marks a number without one, whose bytes are then left
        // out.
        if (map.size() <= row.Port) map.resize(row.Port + 1u, -1);
        map[row.Port] = static_cast<int>(r);
    }
    // Per column, the bits of each port that changed once and those that
    // changed twice or more (a cell's edges counted up to two, for every
    // pin of the port at once); per UART row, its bytes up to two.
    std::vector<uint8_t> once(ports), twice(ports);
    std::vector<uint8_t> count(rows);
    struct TByte {
        std::size_t Col;
        uint8_t Value;
        bool Many;
    };
    std::vector<std::vector<TByte>> bytes(rows);
    const std::size_t uartRows = rows - static_cast<std::size_t>(std::count_if(
                                            RowList.begin(), RowList.end(), [](const TLogicRow& r) {
                                                return r.Kind == TLogicRow::Pin;
                                            }));

    const std::size_t n = Trace.Size();
    std::size_t i = Trace.LowerBound(Left);
    std::vector<uint8_t> levels = LevelsBefore(i);
    for (std::size_t col = 0; col < width; ++col) {
        const uint64_t t0 = CycleAtColumn(static_cast<int>(col));
        if (t0 > Last) break;  // past the end of what was recorded
        const uint64_t t1 = AddSat(t0, CyclesPerCell);
        std::fill(once.begin(), once.end(), 0);
        std::fill(twice.begin(), twice.end(), 0);
        std::fill(count.begin(), count.end(), 0);
        // Both count rows of this cell that are hatched, each row once, so that they can be
        // compared with rows and uartRows.
        std::size_t saturated = 0, bytesSaturated = 0;
        for (; i < n; ++i) {
            // A whole block of pin changes within the cell: its summary
            // says what it changed, the next block's start its levels.
            if (i % CheckpointStep == 0 && i / CheckpointStep + 1 < Checkpoints.size()) {
                const TBlock& block = Checkpoints[i / CheckpointStep];
                // Its bytes change nothing drawn once every UART row of
                // the cell is hatched.
                if ((!block.Bytes || bytesSaturated == uartRows) &&
                    Trace[i + CheckpointStep - 1].Cycle < t1) {
                    for (std::size_t p = 0; p < ports; ++p) {
                        // Pins without a row are masked out, or saturated could pass the number of
                        // rows.
                        const uint8_t d1 = block.Once[p] & shown[p];
                        // Newly hatched are pins that changed twice in the block, or once in it
                        // and once earlier in the cell, less those already counted. With once at
                        // 01 and a block that changed 11 once each, d2 is 01 and once becomes 11.
                        const uint8_t d2 = static_cast<uint8_t>(
                            ((block.Twice[p] & shown[p]) | (once[p] & d1)) & ~twice[p]);
                        once[p] |= d1;
                        twice[p] |= d2;
                        saturated += static_cast<std::size_t>(std::popcount(d2));
                    }
                    levels = Checkpoints[i / CheckpointStep + 1].Levels;
                    // The loop's own ++i makes up the full block and lands on the start of the
                    // next.
                    i += CheckpointStep - 1;
                    continue;
                }
            }
            const TPinEvent& e = Trace[i];
            if (e.Cycle >= t1) break;
            if (e.Kind == TPinEvent::Levels) {
                if (e.Port >= ports) continue;
                const uint8_t diff =
                    static_cast<uint8_t>((levels[e.Port] ^ e.Value) & shown[e.Port]);
                levels[e.Port] = e.Value;
                if (!diff) continue;
                // The pins for which this event is the second edge in the cell. Leaving out those
                // already in twice keeps saturated from counting a row again.
                const uint8_t now = static_cast<uint8_t>(once[e.Port] & diff & ~twice[e.Port]);
                once[e.Port] |= diff;
                if (!now) continue;
                twice[e.Port] |= now;
                saturated += static_cast<std::size_t>(std::popcount(now));
            } else {
                const std::vector<int>& map = e.Kind == TPinEvent::UartOut ? txRow : rxRow;
                if (e.Port >= map.size() || map[e.Port] < 0) continue;
                const std::size_t r = static_cast<std::size_t>(map[e.Port]);
                if (count[r] == 0) bytes[r].push_back({col, e.Value, false});
                // Only the second byte of a cell gets past this line: the first raises the count
                // to 1, and a third finds it at 2.
                if (count[r] >= 2 || ++count[r] < 2) continue;
                bytes[r].back().Many = true;
                ++saturated;
                ++bytesSaturated;
            }
            // Every row of this cell is hatched already: the rest of the
            // cell's events change nothing drawn but the levels after it,
            // which the checkpoints give faster than a long walk.
            if (saturated == rows) {
                // Events that hatch nothing new have left by continue, so this lookup runs just
                // when saturated has grown. The jump must save more than a block, as LevelsBefore
                // may itself walk nearly that far.
                const std::size_t next = Trace.LowerBound(t1);
                if (next - i > CheckpointStep) {
                    i = next;
                    levels = LevelsBefore(i);
                    break;
                }
            }
        }
        for (std::size_t p = 0; p < ports; ++p)
            for (const auto& [r, bit] : pinRows[p]) {
                // The level after the cell's events, so a single edge that ends high is a rise and
                // one that ends low is a fall.
                const bool high = levels[p] >> bit & 1;
                char32_t c = high ? High : Low;
                if (twice[p] >> bit & 1)
                    c = Busy;
                else if (once[p] >> bit & 1)
                    c = high ? Rise : Fall;
                out[r][col] = c;
            }
    }
    // The bytes: each at its cell, where there is room before the next one;
    // a cell of several bytes, or one without room, hatched.
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<TByte>& list = bytes[r];
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::size_t col = list[k].Col;
            const std::size_t room = (k + 1 < list.size() ? list[k + 1].Col : width) - col;
            const std::u32string label = ByteLabel(list[k].Value);
            // Two hex digits want a blank after them, so that bytes side
            // by side do not read as one number.
            const bool fits = label.size() == 1 ? room >= 1 : room > label.size();
            if (list[k].Many || !fits) {
                out[r][col] = Busy;
                continue;
            }
            for (std::size_t j = 0; j < label.size() && col + j < width; ++j)
                out[r][col + j] = label[j];
        }
    }
    return out;
}

std::string TLogicModel::Ruler() const {
    const std::size_t width = static_cast<std::size_t>(Cells);
    std::string out;
    const double hz = static_cast<double>(ClockHz());
    const double perCell = static_cast<double>(CyclesPerCell) / hz;
    const double left = SecondsAt(Left);
    // The smallest step of 1, 2, 5 times a power of ten that leaves room
    // for its labels and two blanks.
    const double last = left + perCell * static_cast<double>(width);
    // Measured on the label at or just past the right edge, taken as the longest, and never less
    // than 8 cells. At 1 ms a cell from 0 over 80 cells, a step of 5 ms has too few cells, while
    // 10 ms has about 10 and is taken.
    const auto fits = [&](double s) {
        const int room = static_cast<int>(s / perCell);
        return room >= std::max(Utf8Length(RulerLabel(std::ceil(last / s) * s, s)) + 2, 8);
    };
    double step = 1e-9;
    for (double decade = 1e-9; decade < 1e12; decade *= 10) {
        step = decade;
        if (fits(decade)) break;
        if (fits(2 * decade)) {
            step = 2 * decade;
            break;
        }
        if (fits(5 * decade)) {
            step = 5 * decade;
            break;
        }
    }
    std::vector<std::string> cells(width, " ");
    std::size_t free = 0;
    // The first multiple of the step in view. The 1e-9 keeps a mark that lies exactly on the left
    // edge when the division comes out a hair too large, and k * step avoids the error that
    // repeated adding would build up.
    for (double k = std::max(0.0, std::ceil(left / step - 1e-9));; k += 1) {
        const double t = k * step;
        const double at = (t - left) / perCell;
        if (at >= static_cast<double>(width)) break;
        const std::size_t col = static_cast<std::size_t>(std::max(0.0, std::round(at)));
        if (col < free) continue;
        const std::string label = RulerLabel(t, step);
        // A label that would be cut off is not begun; this also keeps the writes below inside
        // cells.
        if (col + static_cast<std::size_t>(Utf8Length(label)) > width) break;
        // One cell a character: "µ" takes two bytes.
        std::size_t c = col;
        for (std::size_t b = 0; b < label.size(); ++c) {
            std::size_t len = 1;
            while (b + len < label.size() &&
                   (static_cast<unsigned char>(label[b + len]) & 0xC0) == 0x80)
                ++len;
            cells[c] = label.substr(b, len);
            b += len;
        }
        // c is one past the label, so the next one starts after at least one blank.
        free = c + 1;
    }
    for (const std::string& c : cells) out += c;
    return out;
}

// --- cursors

void TLogicModel::KeepCursorInView() {
    const uint64_t c = Cursor[Moving];
    const int64_t col = ColumnOf(c);
    if (col < 0) {
        Left = c;
    } else if (col >= Cells) {
        // Puts the cursor in the last column: with 80 cells of 10 cycles and the cursor at 1000,
        // Left becomes 1000 - 790 = 210, before the clamp.
        const uint64_t back = MulSat(CyclesPerCell, static_cast<uint64_t>(Cells - 1));
        Left = c > back ? c - back : 0;
    }
    ClampOffset();
}

void TLogicModel::SetCursor(uint64_t cycle) {
    Cursor[Moving] = std::clamp(cycle, First, Last);
    KeepCursorInView();
}

void TLogicModel::MoveCursorCells(int64_t cells) {
    const uint64_t c = Cursor[Moving];
    const uint64_t by = MulSat(CyclesPerCell, static_cast<uint64_t>(cells < 0 ? -cells : cells));
    SetCursor(cells < 0 ? (c > by ? c - by : 0) : AddSat(c, by));
}

// A positive dir finds the first edge after the cycle, any other the last edge at or before it. at
// is written only when an edge is found.
bool TLogicModel::FindEdge(uint8_t port, uint8_t bit, uint64_t cycle, int dir, uint64_t& at) const {
    const std::size_t n = Trace.Size();
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    // Whether block k has an edge of the pin: the walk steps over those
    // that do not.
    auto blockChanges = [&](std::size_t k) {
        return k >= Checkpoints.size() || port >= Checkpoints[k].Once.size() ||
               (Checkpoints[k].Once[port] & mask);
    };
    // Events up to and including the cycle make the level at it.
    const std::size_t from = Trace.LowerBound(AddSat(cycle, 1));
    if (dir > 0) {
        bool level = PortLevelBefore(from, port) & mask;
        for (std::size_t i = from; i < n; ++i) {
            if (i % CheckpointStep == 0 && !blockChanges(i / CheckpointStep)) {
                // The level stays right across the skip because the pin does not change in that
                // block.
                i += CheckpointStep - 1;
                continue;
            }
            const TPinEvent& e = Trace[i];
            if (e.Kind != TPinEvent::Levels || e.Port != port) continue;
            if (static_cast<bool>(e.Value & mask) != level) {
                at = e.Cycle;
                return true;
            }
        }
        return false;
    }
    // Backwards: the last edge before index from, found by walking forward
    // through the latest block that has one, from its start.
    if (from == 0 || Checkpoints.empty()) return false;
    auto lastEdgeIn = [&](std::size_t k, std::size_t end, uint64_t& found) {
        const TBlock& block = Checkpoints[k];
        // Each block starts from its own stored level, so blocks can be searched in any order
        // without walking what comes before.
        bool level = port < block.Levels.size() && (block.Levels[port] & mask);
        bool any = false;
        for (std::size_t i = k * CheckpointStep; i < end; ++i) {
            const TPinEvent& e = Trace[i];
            if (e.Kind != TPinEvent::Levels || e.Port != port) continue;
            if (static_cast<bool>(e.Value & mask) != level) {
                found = e.Cycle;
                any = true;
                level = !level;
            }
        }
        return any;
    };
    // The block that holds the last event allowed is searched only up to from. The blocks before
    // it are complete and are searched to their ends, latest first.
    std::size_t k = (from - 1) / CheckpointStep;
    if (lastEdgeIn(k, from, at)) return true;
    while (k-- > 0)
        if (blockChanges(k) && lastEdgeIn(k, (k + 1) * CheckpointStep, at)) return true;
    return false;
}

// Returns false and leaves the cursor alone when the row does not exist or has nothing further
// that way.
bool TLogicModel::JumpToEdge(std::size_t r, int dir) {
    if (r >= RowList.size()) return false;
    const TLogicRow& row = RowList[r];
    const uint64_t c = Cursor[Moving];
    uint64_t at = 0;
    if (row.Kind == TLogicRow::Pin) {
        // Backwards from an edge itself means the one before it.
        const uint64_t from = dir < 0 ? (c > 0 ? c - 1 : 0) : c;
        if ((dir < 0 && c == 0) || !FindEdge(row.Port, row.Bit, from, dir, at)) return false;
    } else {
        // A UART row: the next or previous byte.
        const uint8_t kind = row.Kind == TLogicRow::UartTx ? TPinEvent::UartOut : TPinEvent::UartIn;
        bool found = false;
        if (dir > 0) {
            // Starting one cycle on passes over bytes at the cursor itself, or the jump would not
            // move.
            for (std::size_t i = Trace.LowerBound(AddSat(c, 1)); i < Trace.Size() && !found; ++i)
                if (Trace[i].Kind == kind && Trace[i].Port == row.Port) {
                    at = Trace[i].Cycle;
                    found = true;
                }
        } else {
            for (std::size_t i = Trace.LowerBound(c); i-- > 0 && !found;)
                if (Trace[i].Kind == kind && Trace[i].Port == row.Port) {
                    at = Trace[i].Cycle;
                    found = true;
                }
        }
        if (!found) return false;
    }
    SetCursor(at);
    return true;
}

std::string TLogicModel::CursorText() const {
    const uint64_t a = Cursor[0], b = Cursor[1];
    std::string text = "A " + LogicTimeText(SecondsAt(a)) + "  B " + LogicTimeText(SecondsAt(b));
    const uint64_t d = a > b ? a - b : b - a;
    const double dt = static_cast<double>(d) / static_cast<double>(ClockHz());
    text += "  \u0394t " + LogicTimeText(dt);
    // Equal cursors have no frequency, and 1 / dt would divide by zero. At 16 MHz, 16000 cycles
    // apart reads "1.000 ms (1.000 kHz)".
    if (d > 0) text += " (" + LogicFrequencyText(1 / dt) + ")";
    return text;
}

std::string TLogicModel::LevelText(std::size_t r) const {
    if (r >= RowList.size()) return {};
    const TLogicRow& row = RowList[r];
    const uint64_t c = Cursor[Moving];
    if (row.Kind != TLogicRow::Pin) {
        // The byte in the cursor's cell.
        const uint8_t kind = row.Kind == TLogicRow::UartTx ? TPinEvent::UartOut : TPinEvent::UartIn;
        for (std::size_t i = Trace.LowerBound(c); i < Trace.Size(); ++i) {
            const TPinEvent& e = Trace[i];
            // The cell is counted from the cursor's own cycle, one CyclesPerCell long, and the
            // first matching byte in it is the one reported.
            if (e.Cycle >= AddSat(c, CyclesPerCell)) break;
            if (e.Kind != kind || e.Port != row.Port) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%s 0x%02X", row.Name.c_str(), e.Value);
            std::string s = text;
            if (e.Value >= 0x20 && e.Value < 0x7F) s += std::string(" '") + char(e.Value) + "'";
            return s + " at " + LogicTimeText(SecondsAt(e.Cycle));
        }
        return row.Name + ": no byte here";
    }
    // One cycle on, so that an edge exactly at the cursor already counts. This agrees with the
    // searches below: the backward one includes the cursor's cycle, the forward one starts after
    // it.
    const bool high = LevelAt(row.Port, row.Bit, AddSat(c, 1));
    uint64_t from = First, to = Last;
    const bool hasFrom = FindEdge(row.Port, row.Bit, c, -1, from);
    const bool hasTo = FindEdge(row.Port, row.Bit, c, 1, to);
    if (!hasFrom) from = First;
    if (!hasTo) to = Last;
    const double span = static_cast<double>(to - from) / static_cast<double>(ClockHz());
    // Without an edge on one side the recording's end stands in for it, so the true length may be
    // greater. Edges at cycles 1000 and 3000 at 16 MHz give "125.000 µs" without "at least".
    return row.Name + (high ? " high" : " low") + " for " + (hasFrom && hasTo ? "" : "at least ") +
           LogicTimeText(span);
}
