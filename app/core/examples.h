// The first programs that File > New from example offers: small C texts
// written for one controller, with its own register names and pins, and a
// comment that says what to wire where.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TExample { Blink, UartHello, UartEcho, TimerInterrupt, ButtonLed };

inline constexpr std::array<TExample, 5> AllExamples{TExample::Blink, TExample::UartHello,
                                                     TExample::UartEcho, TExample::TimerInterrupt,
                                                     TExample::ButtonLed};

// What the list shows: "Blink", "UART hello", ...
std::string_view ExampleTitle(TExample example);
// The name offered when it is saved: "blink.c", "uart_hello.c", ...
std::string_view ExampleFileName(TExample example);

// The example's text for the controller as the compiler names it
// ("attiny2313", "atmega8", "atmega168", "atmega328p"), with F_CPU set to
// clockHz where the build does not give it; none for another controller.
std::optional<std::string> ExampleText(TExample example, std::string_view mcu, uint32_t clockHz);
