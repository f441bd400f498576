/*
 * Produces the source text of small AVR example programs, fitted to a controller and clock rate.
 * The programs are templates with @NAME@ marks, and a second table holds the words that differ
 * between the controllers. ExampleText finds the controller's row and has Fill replace the marks
 * one name after another; shared parts such as the UART functions go in first, because they carry
 * marks themselves. A new mark thus needs an entry in that list, placed after the parts that
 * contain it.
 */
#include "app/core/examples.h"

#include <utility>
#include <vector>

namespace {

// What differs between the controllers, as the avr-libc headers name it.
struct TChip {
    std::string_view Mcu;    // the compiler's name
    std::string_view Title;  // as the data sheet writes it
    std::string_view Led;    // the LED's pin, on port B
    std::string_view Uart;   // "" for UCSRA, UDR, ...; "0" for UCSR0A, UDR0, ...
    std::string_view Timsk;  // timer 1's interrupt mask register
    // Follows directly on the wiring text inside a C comment; empty when there is nothing to add.
    std::string_view LedNote;
};

// Begins with a line break and " * " because it continues the comment block at the top of an
// example.
constexpr std::string_view ArduinoLed =
    "\n * (on Arduino-style boards that is pin 13, whose LED is there already)";

// One row is all a controller needs as long as the fixed names in the templates suit it too: the
// LED on port B, the button on PD2, the UART on PD0 and PD1, and timer 1's register and vector
// names.
constexpr TChip Chips[] = {
    {"attiny2313", "ATtiny2313", "PB0", "", "TIMSK", ""},
    {"atmega8", "ATmega8", "PB0", "", "TIMSK", ""},
    {"atmega168", "ATmega168", "PB5", "0", "TIMSK1", ArduinoLed},
    {"atmega328p", "ATmega328P", "PB5", "0", "TIMSK1", ArduinoLed},
};

struct TExampleInfo {
    std::string_view Title;
    std::string_view FileName;
    std::string_view Text;  // with @NAME@ where the controller's words go
};

// Stands before the includes in the templates, since util/delay.h and util/setbaud.h read F_CPU.
// The #ifndef lets a value given on the compiler's command line win. @CLOCK@ is filled in later,
// so 1000000 gives 1000000UL.
constexpr std::string_view Clock = R"(#ifndef F_CPU
/* The clock this program counts its time with. It must be the clock the
 * chip really runs at: the clock preset of Compile > Fuses (internal 1 MHz,
 * internal 8 MHz, or a crystal, taken as 16 MHz), which the simulated
 * board runs at too. */
#define F_CPU @CLOCK@UL
#endif
)";

// Its last line closes the comment that the template opened, which is why the templates using it
// have no closing line of their own.
constexpr std::string_view UartWiring =
    R"( * Wiring: TXD (PD1) to the RX input of a USB-serial adapter, RXD (PD0) to
 * its TX output, GND to GND. RS232-Monitor > Open Monitor at 9600 baud,
 * 8 data bits, no parity, 1 stop bit shows it (with the Simulator
 * programmer: the monitor's Simulator port).
 */
)";

// setbaud.h works out the divider from F_CPU and BAUD, so both must be defined before it. At 16
// MHz the divider is 103 with USE_2X 0; at 1 MHz normal speed would be about 7 percent off, so
// USE_2X is 1 and the divider 12. @S@ is the UART's number in the register names: UCSR@S@A becomes
// UCSR0A or UCSRA.
constexpr std::string_view UartFunctions = R"(
#define BAUD 9600
#include <util/setbaud.h>

static void uart_init(void)
{
    UBRR@S@H = UBRRH_VALUE;
    UBRR@S@L = UBRRL_VALUE;
#if USE_2X
    UCSR@S@A |= (1 << U2X@S@);
#else
    UCSR@S@A &= ~(1 << U2X@S@);
#endif
    /* 8 data bits, no parity, 1 stop bit are the state after reset. */
    UCSR@S@B = (1 << TXEN@S@) | (1 << RXEN@S@);
}

static void uart_putc(char c)
{
    while (!(UCSR@S@A & (1 << UDRE@S@)))
        ;
    UDR@S@ = c;
}

static void uart_puts(const char *s)
{
    while (*s)
        uart_putc(*s++);
}
)";

// The order must follow TExample, whose value is the index. In the timer example a 16 MHz clock
// gives 16000000 / 1024 = 15625 counts a second; half of that, rounded down, less one is 7811,
// because the count from 0 to 7811 takes 7812 steps. Blink toggles every 250 ms, so a full on and
// off takes half a second.
constexpr TExampleInfo Examples[] = {
    {"Blink", "blink.c", R"(/* Blink: the LED goes on and off twice a second.
 * Controller: @TITLE@ (Compile > Microcontroller & Programmer).
 * Wiring: LED from @LED@ through 330 ohm to GND@LEDNOTE@.
 */
@F_CPU@
#include <avr/io.h>
#include <util/delay.h>

int main(void)
{
    DDRB |= (1 << @LED@);
    for (;;) {
        PORTB ^= (1 << @LED@);
        _delay_ms(250);
    }
}
)"},
    {"UART hello", "uart_hello.c",
     R"(/* UART hello: sends a greeting through the UART once a second.
 * Controller: @TITLE@ (Compile > Microcontroller & Programmer).
@UART_WIRING@@F_CPU@
#include <avr/io.h>
#include <util/delay.h>
@UART@
int main(void)
{
    uart_init();
    for (;;) {
        uart_puts("Hello from the @TITLE@\r\n");
        _delay_ms(1000);
    }
}
)"},
    {"UART echo", "uart_echo.c",
     R"(/* UART echo: every character received through the UART is sent back.
 * Controller: @TITLE@ (Compile > Microcontroller & Programmer).
@UART_WIRING@@F_CPU@
#include <avr/io.h>
@UART@
static char uart_getc(void)
{
    while (!(UCSR@S@A & (1 << RXC@S@)))
        ;
    return UDR@S@;
}

int main(void)
{
    uart_init();
    uart_puts("Type, and each character comes back.\r\n");
    for (;;) {
        char c = uart_getc();
        uart_putc(c);
        if (c == '\r')
            uart_putc('\n');
    }
}
)"},
    {"Timer interrupt", "timer_interrupt.c",
     R"(/* Timer interrupt: timer 1 switches the LED every half second, in its
 * compare match interrupt, while the main loop is free for other work.
 * Controller: @TITLE@ (Compile > Microcontroller & Programmer).
 * Wiring: LED from @LED@ through 330 ohm to GND@LEDNOTE@.
 */
@F_CPU@
#include <avr/interrupt.h>
#include <avr/io.h>

ISR(TIMER1_COMPA_vect)
{
    PORTB ^= (1 << @LED@);
}

int main(void)
{
    DDRB |= (1 << @LED@);
    /* Counting F_CPU / 1024 a second, back to 0 on reaching OCR1A. */
    OCR1A = F_CPU / 1024 / 2 - 1;
    TCCR1B = (1 << WGM12) | (1 << CS12) | (1 << CS10);
    @TIMSK@ |= (1 << OCIE1A);
    sei();
    for (;;) {
    }
}
)"},
    {"Button to LED", "button_led.c",
     R"(/* Button to LED: the LED is on while the button is pressed.
 * Controller: @TITLE@ (Compile > Microcontroller & Programmer).
 * Wiring: a push button from PD2 to GND (the pin's own pull-up holds it
 * high while the button is open), and an LED from @LED@ through 330 ohm
 * to GND@LEDNOTE@.
 */
@F_CPU@
#include <avr/io.h>

int main(void)
{
    DDRB |= (1 << @LED@);
    DDRD &= ~(1 << PD2);
    PORTD |= (1 << PD2); /* pull-up on */
    for (;;) {
        if (PIND & (1 << PD2))
            PORTB &= ~(1 << @LED@);
        else
            PORTB |= (1 << @LED@);
    }
}
)"},
};

const TExampleInfo& InfoOf(TExample example) {
    // Precondition: the enumerator's value lies within the table; there is no range check.
    return Examples[static_cast<size_t>(example)];
}

// text with every @NAME@ of the list replaced, in the list's order: a part
// put in may hold names that come later in the list.
std::string Fill(std::string text,
                 const std::vector<std::pair<std::string_view, std::string>>& words) {
    for (const auto& [name, value] : words) {
        // The closing @ is part of the key, so "LED" does not match inside @LEDNOTE@, nor "UART"
        // inside @UART_WIRING@.
        const std::string key = "@" + std::string(name) + "@";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            text.replace(at, key.size(), value);
            // Goes on behind the inserted text, so a value that held its own mark could not make
            // the loop endless. An empty value works too, as the mark itself is gone.
            at += value.size();
        }
    }
    return text;
}

}  // namespace

std::string_view ExampleTitle(TExample example) {
    return InfoOf(example).Title;
}

std::string_view ExampleFileName(TExample example) {
    return InfoOf(example).FileName;
}

std::optional<std::string> ExampleText(TExample example, std::string_view mcu, uint32_t clockHz) {
    for (const TChip& chip : Chips) {
        // The name must match exactly, in the compiler's lower-case spelling: "atmega8" is found,
        // "ATmega8" is not.
        if (chip.Mcu != mcu) continue;
        // The order of this list matters. The UART parts hold @S@ and the clock part holds
        // @CLOCK@, so they must be in place before those names have their turn; moved behind them,
        // their marks would stay in the finished program.
        return Fill(std::string(InfoOf(example).Text), {
                                                           // These bring placeholders of their own.
                                                           {"UART_WIRING", std::string(UartWiring)},
                                                           {"UART", std::string(UartFunctions)},
                                                           {"F_CPU", std::string(Clock)},
                                                           {"CLOCK", std::to_string(clockHz)},
                                                           {"TITLE", std::string(chip.Title)},
                                                           {"LED", std::string(chip.Led)},
                                                           {"LEDNOTE", std::string(chip.LedNote)},
                                                           {"S", std::string(chip.Uart)},
                                                           {"TIMSK", std::string(chip.Timsk)},
                                                       });
    }
    // No row for this controller: the caller gets no text instead of a program with wrong register
    // names.
    return std::nullopt;
}
