// The register names of the controller table, made from avr-libc.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/avr_registers.h"

namespace {

// Each row pairs a controller with names its table must hold and names it must not, so a table
// that is too broad fails as surely as one with gaps.
TEST(AvrRegisters, NamesPerController) {
    struct {
        const char* Mcu;
        // For atmega328p the absent names cover separate cases: UCSRA lacks the USART number of
        // UCSR0A, PB5 and TXEN0 are bits rather than registers, and portb shows that Contains
        // respects case.
        std::vector<const char*> Has, HasNot;
    } Cases[] = {
        {"atmega328p",
         {"PORTB", "DDRD", "PIND", "UCSR0A", "UDR0", "TCCR1B", "TCNT1", "ADC", "SREG", "SPL",
          "EEAR"},
         {"UCSRA", "PB5", "TXEN0", "DDRA", "portb"}},
        {"atmega8", {"UCSRA", "UDR", "PORTB", "TCCR1B", "SPH"}, {"UCSR0A", "UDR0", "PORTA"}},
        {"atmega168", {"UCSR0A", "PORTC", "TCCR2A"}, {"UCSRA"}},
        {"attiny2313", {"PORTB", "PORTD", "UCSRA", "SREG"}, {"PORTC", "ADCSRA", "SPH"}},
    };
    for (const auto& C : Cases) {
        const TAvrRegisters* R = AvrRegistersFor(C.Mcu);
        // A null table ends the test here, before the lines below dereference it.
        ASSERT_NE(R, nullptr) << C.Mcu;
        for (const char* N : C.Has) EXPECT_TRUE(R->Contains(N)) << C.Mcu << " " << N;
        for (const char* N : C.HasNot) EXPECT_FALSE(R->Contains(N)) << C.Mcu << " " << N;
        EXPECT_TRUE(std::is_sorted(R->Names, R->Names + R->Count)) << C.Mcu;
    }
}

TEST(AvrRegisters, ByControllerNumber) {
    const char* Order[] = {"attiny2313", "atmega8", "atmega168", "atmega328p"};
    for (int I = 0; I < 4; ++I) {
        ASSERT_NE(AvrRegistersForMcuTyp(I), nullptr);
        EXPECT_EQ(AvrRegistersForMcuTyp(I)->Mcu, Order[I]);
    }
    // Indexes 0 to 3 are valid; -1 and 4 lie just outside either end and must give null.
    EXPECT_EQ(AvrRegistersForMcuTyp(-1), nullptr);
    EXPECT_EQ(AvrRegistersForMcuTyp(4), nullptr);
}

TEST(AvrRegisters, EveryChipOfTheTableHasItsOwn) {
    const TAvrRegisters* M2560 = AvrRegistersFor("atmega2560");
    ASSERT_NE(M2560, nullptr);
    EXPECT_EQ(M2560->Mcu, "atmega2560");
    for (const char* N : {"PORTL", "UCSR3A", "TCCR5B", "EIND", "RAMPZ"})
        EXPECT_TRUE(M2560->Contains(N)) << N;
    EXPECT_FALSE(M2560->Contains("UCSRA"));
    EXPECT_TRUE(std::is_sorted(M2560->Names, M2560->Names + M2560->Count));
    // Comparing pointers demands the very same table object, so an equal copy would fail.
    EXPECT_EQ(AvrRegistersFor("ATmega2560"), M2560) << "any case, the same table";
    const TAvrRegisters* T85 = AvrRegistersFor("attiny85");
    ASSERT_NE(T85, nullptr);
    EXPECT_TRUE(T85->Contains("PORTB"));
    EXPECT_FALSE(T85->Contains("PORTD"));
    // An unknown controller gives null, not a fallback table.
    EXPECT_EQ(AvrRegistersFor("atmega9999"), nullptr);
}

}  // namespace
