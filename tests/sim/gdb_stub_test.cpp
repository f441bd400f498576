// The debug link's commands over a small program in the engine, without a
// debugger: the register layout, the address spaces, breakpoints and
// watchpoints as avr-gdb sends them.
#include "sim/engine/gdb_stub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "project/chips/chips.h"
#include "sim/controllers.h"
#include "sim/engine/data_access.h"
#include "sim/engine/gdb_packet.h"

namespace {

// 0x00: ldi r24, 0x5A
// 0x02: sts 0x0100, r24
// 0x06: lds r25, 0x0101
// 0x0A: rjmp 0x02
const std::vector<uint8_t> Program = {0x8A, 0xE5, 0x80, 0x93, 0x00, 0x01,
                                      0x90, 0x91, 0x01, 0x01, 0xFB, 0xCF};

class GdbStub : public ::testing::Test {
protected:
    void SetUp() override {
        TSimImage image;
        image.Flash = Program;
        image.Eeprom = {0x11, 0x22, 0x33};
        std::string error;
        ASSERT_TRUE(Engine.LoadImage(image, *FindSimController("atmega328p"), 16'000'000, error))
            << error;
        Stub.Attached();
    }
    std::string One(const std::string& packet) {
        const auto r = Stub.Handle(packet);
        EXPECT_EQ(r.Replies.size(), 1u) << packet;
        return r.Replies.empty() ? "" : r.Replies.back();
    }
    TSimEngine Engine;
    TGdbStub Stub{Engine};
};

TEST_F(GdbStub, RegistersAreLaidOutAsAvrGdbReadsThem) {
    EXPECT_EQ(One("?"), "S05");
    // r0..r31, SREG, SP (low, high), PC in four bytes, each byte as two digits.
    std::string regs = One("g");
    ASSERT_EQ(regs.size(), 2u * 39);
    EXPECT_EQ(regs.substr(66, 4), "ff08") << "SP starts at RAMEND 0x08FF";
    EXPECT_EQ(regs.substr(70), "00000000");
    EXPECT_EQ(One("s"), "T05");
    EXPECT_EQ(One("p18"), "5a") << "r24 after ldi";
    EXPECT_EQ(One("p22"), "02000000");
    // Written back in one go, and one by one.
    regs.replace(2 * 24, 2, "7e");
    regs.replace(64, 2, "83");  // SREG: I, Z, C
    regs.replace(70, 8, "0a000000");
    EXPECT_EQ(One("G" + regs), "OK");
    EXPECT_EQ(Engine.Pc(), 0x0Au);
    EXPECT_EQ(Engine.Sreg(), 0x83);
    EXPECT_EQ(One("p20"), "83");
    EXPECT_EQ(One("P21=fe07"), "OK");
    EXPECT_EQ(One("m80005d,2"), "fe07") << "SP lives at 0x5D in the data space";
    EXPECT_EQ(One("p23"), "E01");
    EXPECT_EQ(One("P22=0a"), "E01") << "the PC takes four bytes";
    EXPECT_EQ(One("P22=00800000"), "E01") << "past the flash";
    EXPECT_EQ(One("P22=03000000"), "E01") << "not on an instruction";
}

TEST_F(GdbStub, MemoryInItsThreeSpaces) {
    EXPECT_EQ(One("m0,4"), "8ae58093");
    EXPECT_EQ(One("m810000,3"), "112233");
    EXPECT_EQ(One("M800100,2:beef"), "OK");
    EXPECT_EQ(One("m800100,2"), "beef");
    EXPECT_EQ(One("X800102,1:#"), "OK") << "binary data";
    EXPECT_EQ(One("m800102,1"), "23");
    EXPECT_EQ(One("M810001,1:99"), "OK");
    EXPECT_EQ(One("m810000,3"), "119933");
    // A read that runs past the end gives what there is; past it, an error.
    EXPECT_EQ(One("m8008fe,4").size(), 4u);
    EXPECT_EQ(One("m800900,1"), "E01");
    EXPECT_EQ(One("m7ffe,4"), "ffff") << "the last flash word of the ATmega328P, no more";
    EXPECT_EQ(One("m8000,1"), "E01");
    EXPECT_EQ(One("m820000,1"), "E01");
    EXPECT_EQ(One("M800100,2:be"), "E01") << "fewer bytes than said";
    EXPECT_EQ(One("m800100"), "E01");
    EXPECT_EQ(One("mzz,1"), "E01");
}

TEST_F(GdbStub, ABreakpointStopsBeforeItsInstructionAndContinueGoesPastIt) {
    EXPECT_EQ(One("Z0,6,2"), "OK");
    EXPECT_EQ(One("Z0,7,2"), "E01") << "an odd address";
    EXPECT_EQ(One("Z1,800100,2"), "E01") << "not in flash";
    EXPECT_EQ(Stub.Handle("c").Action, TGdbStub::TAction::Continue);
    Engine.RunUntil(Engine.Cycle() + 1000);
    EXPECT_EQ(Engine.Hit().Kind, TSimEngine::THit::TKind::Breakpoint);
    EXPECT_EQ(Engine.Pc(), 6u);
    EXPECT_EQ(Stub.StopPackets(), std::vector<std::string>{"T05"});
    // From the breakpoint: once round the loop, back at it.
    const uint64_t before = Engine.Cycle();
    Stub.Handle("c");
    Engine.RunUntil(Engine.Cycle() + 1000);
    EXPECT_EQ(Engine.Pc(), 6u);
    EXPECT_GT(Engine.Cycle(), before);
    EXPECT_EQ(One("z0,6,2"), "OK");
    Stub.Handle("c");
    Engine.RunUntil(Engine.Cycle() + 1000);
    EXPECT_EQ(Engine.Hit().Kind, TSimEngine::THit::TKind::None);
}

TEST_F(GdbStub, WatchpointsFireOnTheAccessWithItsAddress) {
    const struct {
        const char* Set;
        const char* Reply;  // the stop
        const char* By;     // what is said first: the byte and the instruction
    } cases[] = {
        {"Z2,800100,1", "T05watch:800100;", "0x0100 accessed by the instruction at 0x0002"},
        {"Z3,800101,1", "T05rwatch:800101;", "0x0101 accessed by the instruction at 0x0006"},
        // two bytes, the write hits the second
        {"Z4,8000ff,2", "T05awatch:800100;", "0x0100 accessed by the instruction at 0x0002"},
    };
    for (const auto& c : cases) {
        Engine.Reset();
        Engine.ClearDebug();
        ASSERT_EQ(One(c.Set), "OK") << c.Set;
        Stub.Handle("c");
        Engine.RunUntil(Engine.Cycle() + 1000);
        ASSERT_EQ(Engine.Hit().Kind, TSimEngine::THit::TKind::Watch) << c.Set;
        const std::string said = "tolve-sim: watched data at " + std::string(c.By) + "\n";
        EXPECT_EQ(Stub.StopPackets(), (std::vector<std::string>{"O" + GdbHex(said), c.Reply}))
            << c.Set;
    }
    // A write watch does not fire on a read of the same byte.
    Engine.Reset();
    Engine.ClearDebug();
    EXPECT_EQ(One("Z2,800101,1"), "OK");
    Engine.RunUntil(Engine.Cycle() + 1000);
    EXPECT_EQ(Engine.Hit().Kind, TSimEngine::THit::TKind::None);
    EXPECT_EQ(One("Z2,0,1"), "E01") << "a watch is on data";
    EXPECT_EQ(One("Z2,800100,0"), "E01");
}

TEST_F(GdbStub, MonitorResetAndTheRest) {
    One("s");
    One("s");
    const auto reset = Stub.Handle("qRcmd," + GdbHex("reset"));
    ASSERT_EQ(reset.Replies.size(), 2u);
    EXPECT_EQ(reset.Replies[0], "O" + GdbHex("The program was reset.\n"));
    EXPECT_EQ(reset.Replies[1], "OK");
    EXPECT_EQ(Engine.Pc(), 0u);
    const auto help = Stub.Handle("qRcmd," + GdbHex("frobnicate"));
    ASSERT_EQ(help.Replies.size(), 2u);
    EXPECT_NE(*GdbUnhex(help.Replies[0].substr(1)), "") << "says which commands there are";
    EXPECT_EQ(One("qAttached"), "1");
    EXPECT_EQ(One("qC"), "QC1");
    EXPECT_NE(One("qSupported:multiprocess+;swbreak+").find("PacketSize="), std::string::npos);
    EXPECT_EQ(One("vMustReplyEmpty"), "");
    EXPECT_EQ(One("Hg0"), "OK");
    // Detach and kill drop the breakpoints.
    One("Z0,6,2");
    EXPECT_EQ(Stub.Handle("D").Action, TGdbStub::TAction::Detach);
    Engine.RunUntil(Engine.Cycle() + 1000);
    EXPECT_EQ(Engine.Hit().Kind, TSimEngine::THit::TKind::None);
    EXPECT_EQ(Stub.Handle("k").Action, TGdbStub::TAction::Kill);
}

// "monitor cycles": the count moves by what the instructions take, and it
// and the lowest stack pointer are kept until the next reset.
TEST_F(GdbStub, MonitorCyclesCountsAndKeepsTheLowestStackPointer) {
    const auto ask = [&] {
        const auto r = Stub.Handle("qRcmd," + GdbHex("cycles"));
        EXPECT_EQ(r.Replies.size(), 2u);
        EXPECT_EQ(r.Replies.back(), "OK");
        unsigned long long cycles = 0;
        unsigned sp = 0;
        const std::string text = r.Replies.empty() ? "" : *GdbUnhex(r.Replies[0].substr(1));
        EXPECT_EQ(std::sscanf(text.c_str(), "cycles %llu lowest-sp 0x%x", &cycles, &sp), 2) << text;
        return std::pair<unsigned long long, unsigned>(cycles, sp);
    };
    const auto [start, sp0] = ask();
    EXPECT_EQ(sp0, 0x08FFu) << "RAMEND after the reset";
    One("s");  // ldi: 1 cycle
    One("s");  // sts: 2 cycles
    EXPECT_EQ(ask().first, start + 3);
    // The stack pointer moved down and back up: its lowest stays.
    EXPECT_EQ(One("P21=0008"), "OK");
    EXPECT_EQ(One("P21=f008"), "OK");
    EXPECT_EQ(ask().second, 0x0800u);
    // A reset starts both again: the count is the program's since its start.
    Engine.RunUntil(Engine.Cycle() + 5000);
    Stub.Handle("qRcmd," + GdbHex("reset"));
    const auto [cycles, sp] = ask();
    EXPECT_EQ(sp, 0x08FFu);
    EXPECT_EQ(cycles, 0u);
}

// A debugger's write into PORTB is a store to the port: the pin follows,
// as the Board window shows it.
TEST_F(GdbStub, AWriteToAPortRegisterMovesThePin) {
    const auto portB = [&] {
        for (const TSimPort& p : Engine.Ports())
            if (p.Name == 'B') return p;
        return TSimPort{};
    };
    EXPECT_EQ(One("M800024,1:20"), "OK");  // DDRB: PB5 an output
    EXPECT_EQ(One("M800025,1:20"), "OK");  // PORTB: PB5 high
    EXPECT_EQ(portB().Ddr, 0x20);
    EXPECT_EQ(portB().Port, 0x20);
    EXPECT_EQ(portB().Pin & 0x20, 0x20);
    // Read back as written, and several registers in one write.
    EXPECT_EQ(One("m800024,2"), "2020");
    EXPECT_EQ(One("X800024,2:\x21\x01"), "OK");
    EXPECT_EQ(portB().Pin & 0x21, 0x01);
}

// The timers' counters read as the program would read them: the library
// works them out only on a read.
TEST(GdbStubCounters, ATimerCounterReadsItsValueNow) {
    // ldi r16, 1; out TCCR0B, r16 (timer 0 at the clock, no prescaler);
    // sts TCCR1B, r16 (timer 1 too); rjmp .-2
    TSimImage image;
    image.Flash = {0x01, 0xE0, 0x05, 0xBD, 0x00, 0x93, 0x81, 0x00, 0xFF, 0xCF};
    TSimEngine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadImage(image, *FindSimController("atmega328p"), 16'000'000, error))
        << error;
    TGdbStub stub(engine);
    stub.Attached();
    const auto read = [&](const char* packet) {
        const auto r = stub.Handle(packet);
        EXPECT_EQ(r.Replies.size(), 1u);
        return r.Replies.empty() ? "" : r.Replies[0];
    };
    engine.RunUntil(engine.Cycle() + 1000);
    const std::string t0 = read("m800046,1"), t1 = read("m800084,2");
    engine.RunUntil(engine.Cycle() + 300);
    EXPECT_NE(read("m800046,1"), t0) << "TCNT0 counts";
    EXPECT_NE(read("m800084,2"), t1) << "TCNT1 counts";
    EXPECT_NE(t1, "0000");
    // A longer read through the I/O space sees the same.
    const std::string io = read("m800040,50");
    EXPECT_EQ(io.substr(2 * 6, 2), read("m800046,1"));
}

// The USB registers of a chip that has them are stored only: the library's
// USB code would end the whole simulator on what it does not model.
TEST(GdbStubUsb, WritesToUsbRegistersAreStoredOnly) {
    TSimImage image;
    image.Flash = {0xFF, 0xCF};  // rjmp .-2
    TSimEngine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadImage(image, *FindSimController("atmega32u4"), 16'000'000, error))
        << error;
    TGdbStub stub(engine);
    stub.Attached();
    const TChip* chip = FindChip("atmega32u4");
    ASSERT_NE(chip, nullptr);
    for (const char* name : {"USBCON", "UHWCON", "UDCON", "UENUM", "UEDATX", "UEINTX"}) {
        SCOPED_TRACE(name);
        const TChipRegister* r = chip->Register(name);
        ASSERT_NE(r, nullptr);
        char packet[32];
        std::snprintf(packet, sizeof packet, "M%x,1:ff", 0x800000 + r->Address);
        EXPECT_EQ(stub.Handle(packet).Replies, std::vector<std::string>{"OK"});
        std::snprintf(packet, sizeof packet, "m%x,1", 0x800000 + r->Address);
        EXPECT_EQ(stub.Handle(packet).Replies, std::vector<std::string>{"ff"});
    }
}

TEST_F(GdbStub, AProgramThatStopsByItselfTellsWhyBeforeTheSignal) {
    // A jump into the empty flash after the program.
    EXPECT_EQ(One("P22=0c000000"), "OK");
    Stub.Handle("c");
    Engine.RunUntil(Engine.Cycle() + 1000);
    ASSERT_FALSE(Engine.Stopped().empty());
    const auto packets = Stub.StopPackets();
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_EQ(packets[0][0], 'O');
    EXPECT_NE(GdbUnhex(packets[0].substr(1))->find("jump outside the program"), std::string::npos);
    EXPECT_EQ(packets[1], "T0b") << "SIGSEGV";
    EXPECT_EQ(One("?"), "T0b");
}

TEST(DataAccess, InstructionsThatTouchTheDataSpace) {
    uint8_t data[0x900] = {};
    data[26] = 0x10, data[27] = 0x01;  // X = 0x0110
    data[28] = 0x20, data[29] = 0x01;  // Y = 0x0120
    data[30] = 0x30, data[31] = 0x01;  // Z = 0x0130
    data[0x5D] = 0xFF, data[0x5E] = 0x08;
    const struct {
        const char* Name;
        uint16_t W, K;
        int Count;
        TDataAccess First;
    } cases[] = {
        {"sts", 0x9380, 0x0100, 1, {0x0100, 1, false, true}},
        {"lds", 0x9190, 0x0101, 1, {0x0101, 1, true, false}},
        {"st X+", 0x938D, 0, 1, {0x0110, 1, false, true}},
        {"ld -Y", 0x918A, 0, 1, {0x011F, 1, true, false}},
        {"std Z+5", 0x8385, 0, 1, {0x0135, 1, false, true}},
        {"ldd Y+63", 0xAD8F, 0, 1, {0x015F, 1, true, false}},
        {"push", 0x938F, 0, 1, {0x08FF, 1, false, true}},
        {"pop", 0x918F, 0, 1, {0x0900, 1, true, false}},
        {"rcall", 0xD000, 0, 1, {0x08FE, 2, false, true}},
        {"out PORTB", 0xB985, 0, 1, {0x0025, 1, false, true}},
        {"in PIND", 0xB189, 0, 1, {0x0029, 1, true, false}},
        {"sbi PORTB, 5", 0x9A2D, 0, 1, {0x0025, 1, true, true}},
        {"sbis PIND, 2", 0x9B4A, 0, 1, {0x0029, 1, true, false}},
        {"lpm", 0x9184, 0, 0, {}},
        {"add", 0x0F01, 0, 0, {}},
    };
    for (const auto& c : cases) {
        TDataAccess out[2];
        ASSERT_EQ(DataAccesses(c.W, c.K, data, out), c.Count) << c.Name;
        if (!c.Count) continue;
        EXPECT_EQ(out[0].Addr, c.First.Addr) << c.Name;
        EXPECT_EQ(out[0].Len, c.First.Len) << c.Name;
        EXPECT_EQ(out[0].Read, c.First.Read) << c.Name;
        EXPECT_EQ(out[0].Write, c.First.Write) << c.Name;
    }
}

}  // namespace
