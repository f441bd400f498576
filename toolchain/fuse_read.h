// Reading the fuse bytes with avrdude: the command, the parser of what it
// prints, and the fuse values a write command carries.
//
// avrdude -c prog [-P device] -p part -U lfuse:r:-:h -U hfuse:r:-:h
// [-U efuse:r:-:h] prints each byte on a line of its own on standard output
// ("0x62") and its messages on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "toolchain/command_runner.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/programmer_plan.h"

class TRunWatch;

// With the controller and programmer of the fuse settings. Only the ISP
// programmers (USBtiny, USBasp, the serial cable, Arduino as ISP) reach the
// fuses; any other programmer, like a value outside every list, is a
// Problem.
TProgrammerPlan MakeFuseReadPlan(const FuseDatVal& fuse, int32_t port);
// How every fuse command starts: avrdude -c <programmer> [-P <port> [-b
// <baud>]] -p <part>. A plan with the problem (or PortIsUSB) when the
// programmer cannot reach fuses or its port is missing; title gets its name
// for the header ("USBasp").
TProgrammerPlan FuseCommandStart(int32_t flasher, int32_t port, const std::string& part,
                                 std::string& title);

// The values in the lines avrdude printed on standard output, one per
// byte the layout has, in the order they were asked for. A line holds a
// byte in hexadecimal ("0x62") or decimal ("98"); blank lines and lines
// that hold no byte are passed over. None unless exactly as many bytes as
// asked for were printed.
std::optional<TFuseValues> ParseFuseRead(const std::vector<std::string>& out,
                                         const TFuseLayout& layout);

// The signature avrdude says the chip gave ("Device signature = 0x1e9406");
// none when its messages hold none.
std::optional<uint32_t> SignatureInMessages(const std::vector<std::string>& messages);

// "The chip answered with signature 1E9406 (ATmega168), not ATmega328P's
// 1E950F"; a signature of all zeros or all ones is no chip at all.
std::string ForeignChipText(const TFuseLayout& layout, uint32_t signature);

// The three bytes of a signature as avrdude prints a memory of more than
// one byte ("0x1e,0x95,0x0f"); none for any other line.
std::optional<uint32_t> ParseSignatureLine(const std::string& line);

struct TFuseRead {
    TStepStatus Status;
    std::optional<TFuseValues> Values;  // none when the read failed
    std::vector<std::string> Messages;  // avrdude's standard error
    std::string Failure;                // why there are no values
    // Another controller than the layout's answered: its signature.
    std::optional<uint32_t> Foreign;
    // When the plan asks for them too (MakeChipFuseReadPlan withIdentity):
    // the lock byte and the signature read, none when not printed.
    std::optional<uint8_t> Lock;
    std::optional<uint32_t> Signature;
};

// Runs the plan's command; avrdude's exit status counts here. Each of its
// messages goes to onMessage too, as it comes, when one is given.
TFuseRead RunFuseRead(const TProgrammerPlan& plan, const TFuseLayout& layout, TRunWatch* watch,
                      const TToolLineSink& onMessage = {});

// The bytes that the "-U lfuse:w:0xcf:m" arguments of a fuse write command
// write; none when it writes none or a value is no byte.
std::optional<TFuseValues> FuseValuesFromArgs(const std::vector<std::string>& argv);

// The whole bytes of a preset of the Fuses dialog.
std::optional<TFuseValues> PresetFuseValues(int32_t mcuTyp, int32_t clock);

// What a preset changes on a chip: its clock fields only.
std::optional<TFuseEdit> PresetFuseEdit(int32_t mcuTyp, int32_t clock);
