// Arbitrary bytes in arbitrary pieces, with Esc timeouts between some of
// them and paste start markers before some: the decoder must never crash,
// hang or hold on to unbounded input, and every event it gives must be a
// well-formed one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tui/terminal/key_decoder.h"

namespace {

void Check(const TEvent& ev) {
    switch (ev.What) {
        case evKeyDown:
            if (ev.KeyDown.KeyCode == kbNoKey) std::abort();
            break;
        case evMouseDown:
        case evMouseUp:
        case evMouseMove:
            if (ev.Mouse.Where.X < 0 || ev.Mouse.Where.Y < 0) std::abort();
            break;
        case evMouseWheel:
            if (ev.Mouse.Wheel != -1 && ev.Mouse.Wheel != 1) std::abort();
            break;
        case evPaste:
            // Latin-1 input doubles at most in UTF-8.
            if (ev.Paste.Text().empty() || ev.Paste.Text().size() > 2 * TKeyDecoder::kMaxPasteChunk)
                std::abort();
            break;
        default:
            std::abort();
    }
    if (ev.KeyDown.ShiftState & ~(kbShift | kbCtrlShift | kbAltShift)) std::abort();
    if (ev.Mouse.ShiftState & ~(kbShift | kbCtrlShift | kbAltShift)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TKeyDecoder decoder;
    size_t at = 0;
    while (at < size) {
        // Each piece starts with a control byte: its low bits give the piece
        // length, bit 7 a timeout after it, bit 6 switches UTF-8 off, bit 5
        // puts a paste start marker before it.
        uint8_t control = data[at++];
        size_t length = std::min<size_t>(control & 0x1F, size - at);
        if (control & 0x40) decoder.SetUtf8(false);
        size_t fed = length;
        if (control & 0x20) {
            decoder.Feed("\x1b[200~", 6);
            fed += 6;
        }
        decoder.Feed(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (control & 0x80) decoder.Timeout();
        TEvent ev;
        size_t events = 0;
        while (decoder.Next(ev)) {
            Check(ev);
            ++events;
        }
        // One byte never makes more than a few events (an Esc flushed
        // together with the key after it).
        if (events > 3 * fed + 3) std::abort();
    }
    decoder.Timeout();
    TEvent ev;
    while (decoder.Next(ev)) Check(ev);
    if (decoder.HasPending()) std::abort();
    return 0;
}
