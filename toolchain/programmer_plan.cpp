#include "toolchain/programmer_plan.h"

#include <array>

#include "toolchain/command_runner.h"
#include "toolchain/fuse_read.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {

constexpr const char* McuDialog = "Microcontroller & Programmer";
constexpr const char* PortDialog = "Programmer-Port";
constexpr const char* FuseDialog = "Fuses";

// Programmer names as the header lines show them (the simulator's has no
// avrdude line).
constexpr std::array<const char*, FlasherCount> ProgrammerTitle{
    "USBtiny",        "USBasp",    "PonySer",  "Bootloader", "Bootloader", "Simulator",
    "Arduino as ISP", "Mega 2560", "Leonardo", "Bootloader", "urclock"};

// The text for a serial programmer set to port "USB".
const char* UsbMessageOf(int32_t flasher) {
    if (IsBootLoader(flasher)) return BootLoaderPortIsUSBMessage;
    if (flasher == FlasherArduinoISP) return ArduinoISPPortIsUSBMessage;
    return PortIsUSBMessage;
}

// The boot loaders that cannot erase the chip: the small serial one ignores
// the command and the Mega 2560's fails on it, so their flash is written
// page by page over what is there. avr109 and urclock erase the
// application area themselves and keep the boot loader.
bool FlashWithoutErase(const std::string& programmer) {
    return programmer == "arduino" || programmer == "wiring";
}

// Whole bytes, each a value the data sheet defines (unused bits read 1);
// a write takes only their clock fields and keeps the chip's other bits.
struct TFuseRow {
    const char* Low[3];  // by clock preset: internal 1 MHz, internal 8 MHz, crystal
    const char* High[3];
    const char* Extended;  // null: the chip has none
};
constexpr std::array<TFuseRow, 4> FuseTable{{
    {{"0x54", "0xd4", "0xfe"}, {"0xdb", "0xdb", "0xdb"}, nullptr},
    // Above 8 MHz the ATmega8's oscillator needs CKOPT programmed.
    {{"0xd1", "0xd4", "0xcf"}, {"0xd9", "0xd9", "0xc9"}, nullptr},
    {{"0x52", "0xd2", "0xcf"}, {"0xdf", "0xdf", "0xd5"}, "0xf9"},
    {{"0x52", "0xd2", "0xcf"}, {"0xd9", "0xd9", "0xd9"}, "0xff"},
}};

// Checks controller, programmer and (for the serial cable and the boot
// loaders) port; fills the "-c programmer", "-P device" and "-b baud" parts
// of the command.
bool StartCommand(TProgrammerPlan& plan, int32_t mcuTyp, int32_t flasher, int32_t port,
                  const char* mcuDialog, std::vector<std::string>& argv) {
    const auto programmer = ProgrammerName(flasher);
    if (!PartName(mcuTyp)) {
        plan.Problem = SettingProblem("controller", mcuTyp, mcuDialog);
        return false;
    }
    if (!programmer) {
        plan.Problem = SettingProblem("programmer", flasher, mcuDialog);
        return false;
    }
    argv = {"avrdude", "-c", *programmer};
    if (!ProgrammerNeedsPort(flasher)) return true;
    if (port == 0) {
        plan.PortIsUSB = true;
        plan.UsbMessage = UsbMessageOf(flasher);
        return false;
    }
    const auto device = SerialDevice(port);
    if (!device) {
        plan.Problem = SettingProblem("port", port, PortDialog);
        return false;
    }
    argv.insert(argv.end(), {"-P", *device});
    if (const auto baud = ProgrammerBaud(flasher)) argv.insert(argv.end(), {"-b", *baud});
    plan.Touch1200 = TouchesAt1200(flasher);
    return true;
}

// "-p part" comes right after the programmer, before any port and speed.
void AddPart(std::vector<std::string>& argv, const McuDataVal& mcu) {
    const std::vector<std::string> part{"-p", *PartName(mcu.McuTyp)};
    // Position 3 is just behind "avrdude", "-c" and the name, so StartCommand must have succeeded.
    // With flasher 4 and mcuTyp 3 the result is avrdude -c arduino -p m328p -P device -b 57600.
    argv.insert(argv.begin() + 3, part.begin(), part.end());
}

}  // namespace

std::optional<std::vector<std::string>> FusePreset(int32_t mcuTyp, int32_t clock) {
    // The presets are the old four controllers' only.
    const auto part = PartName(mcuTyp);
    if (!part || mcuTyp < 0 || static_cast<size_t>(mcuTyp) >= FuseTable.size() || clock < 0 ||
        clock > 2)
        return std::nullopt;
    const TFuseRow& row = FuseTable[static_cast<size_t>(mcuTyp)];
    const auto c = static_cast<size_t>(clock);
    std::vector<std::string> args{"-p", *part,
                                  "-U", std::string("lfuse:w:") + row.Low[c] + ":m",
                                  "-U", std::string("hfuse:w:") + row.High[c] + ":m"};
    if (row.Extended)
        args.insert(args.end(), {"-U", std::string("efuse:w:") + row.Extended + ":m"});
    return args;
}

TProgrammerPlan MakeFlashPlan(const std::string& hexFile, const McuDataVal& mcu, int32_t port,
                              bool verify) {
    TProgrammerPlan plan;
    std::vector<std::string> argv;
    if (!StartCommand(plan, mcu.McuTyp, mcu.Flasher, port, McuDialog, argv)) return plan;
    AddPart(argv, mcu);
    if (!verify) argv.push_back("-V");
    if (FlashWithoutErase(argv[2])) argv.push_back("-D");
    // USBasp is slowed down for controllers on a slow clock.
    if (mcu.Flasher == 1) argv.insert(argv.end(), {"-B", "20"});
    // The whole memory operation, never the bare file name: avrdude would
    // read a name with a ':' in it ("a:b/blink.hex") as an operation.
    argv.insert(argv.end(), {"-U", "flash:w:" + hexFile + ":i"});
    plan.Command.Argv = std::move(argv);
    plan.Header = {std::string("Flashes Controller using ") +
                   ProgrammerTitle[static_cast<size_t>(mcu.Flasher)] + ": " + hexFile};
    return plan;
}

TProgrammerPlan MakeProjectFlashPlan(const std::string& hexFile, const TProjectTarget& target,
                                     const McuDataVal& mcuSettings, int32_t port, bool verify) {
    TProgrammerPlan plan;
    std::vector<std::string> argv;
    const bool ownProgrammer = !target.Programmer.empty();
    const std::string programmer =
        ownProgrammer ? target.Programmer : ProgrammerName(mcuSettings.Flasher).value_or("");
    if (programmer.empty()) {
        plan.Problem = SettingProblem("programmer", mcuSettings.Flasher, McuDialog);
        return plan;
    }
    // The four controllers have avrdude's short part names; avrdude knows
    // every other one by the compiler's name too.
    std::string part = target.Mcu;
    for (int32_t i = 0; McuName(i); ++i)
        if (*McuName(i) == target.Mcu) part = *PartName(i);
    argv = {"avrdude", "-c", programmer, "-p", part};
    const auto globalBaud = ownProgrammer ? std::nullopt : ProgrammerBaud(mcuSettings.Flasher);
    if (!target.Port.empty()) {
        argv.insert(argv.end(), {"-P", target.Port});
    } else if (!ownProgrammer && ProgrammerNeedsPort(mcuSettings.Flasher)) {
        if (port == 0) {
            plan.PortIsUSB = true;
            plan.UsbMessage = UsbMessageOf(mcuSettings.Flasher);
            return plan;
        }
        const auto device = SerialDevice(port);
        if (!device) {
            plan.Problem = SettingProblem("port", port, PortDialog);
            return plan;
        }
        argv.insert(argv.end(), {"-P", *device});
    }
    if (target.Baud != 0)
        argv.insert(argv.end(), {"-b", std::to_string(target.Baud)});
    else if (globalBaud)
        argv.insert(argv.end(), {"-b", *globalBaud});
    if (!verify) argv.push_back("-V");
    // As for the global settings: these boot loaders are not erased with
    // the chip.
    if (FlashWithoutErase(programmer)) argv.push_back("-D");
    // The touch belongs to the global choice; a project's own "avr109"
    // may be another board.
    plan.Touch1200 = !ownProgrammer && TouchesAt1200(mcuSettings.Flasher);
    if (programmer == "usbasp") argv.insert(argv.end(), {"-B", "20"});
    argv.insert(argv.end(), {"-U", "flash:w:" + hexFile + ":i"});
    plan.Command.Argv = std::move(argv);
    plan.Header = {"Flashes Controller using " + programmer + ": " + hexFile};
    return plan;
}

TProgrammerPlan MakeResetPlan(const McuDataVal& mcu, int32_t port) {
    TProgrammerPlan plan;
    std::vector<std::string> argv;
    if (!StartCommand(plan, mcu.McuTyp, mcu.Flasher, port, McuDialog, argv)) return plan;
    // With no memory operation given, avrdude only connects to the part and reads its signature.
    AddPart(argv, mcu);
    plan.Command.Argv = std::move(argv);
    plan.Header = {" AVRDUDE is reading signature (performs a reset)"};
    return plan;
}

TProgrammerPlan MakeFusePlan(const FuseDatVal& fuse, int32_t port) {
    TProgrammerPlan plan;
    if (fuse.Clock < 0 || fuse.Clock > 2) {
        plan.Problem = SettingProblem("clock", fuse.Clock, FuseDialog);
        return plan;
    }
    const auto preset = FusePreset(fuse.McuTyp, fuse.Clock);
    const auto values = preset ? FuseValuesFromArgs(*preset) : std::nullopt;
    return MakeFuseWritePlan(fuse, port, values.value_or(TFuseValues{}));
}

TProgrammerPlan MakeFuseWritePlan(const FuseDatVal& fuse, int32_t port, const TFuseValues& values) {
    TProgrammerPlan plan;
    if (IsBootLoader(fuse.Flasher)) {
        plan.Problem = BootLoaderFuseMessage;
        return plan;
    }
    if (fuse.Flasher == FlasherSimulator) {
        plan.Problem = SimulatorFuseMessage;
        return plan;
    }
    std::vector<std::string> argv;
    if (!StartCommand(plan, fuse.McuTyp, fuse.Flasher, port, FuseDialog, argv)) return plan;
    argv.insert(argv.end(), {"-p", *PartName(fuse.McuTyp)});
    static constexpr std::array<const char*, 3> Memories{"lfuse", "hfuse", "efuse"};
    for (size_t b = 0; b < values.Byte.size(); ++b)
        if (values.Byte[b])
            argv.insert(argv.end(),
                        {"-U", std::string(Memories[b]) + ":w:" + FuseHex(*values.Byte[b]) + ":m"});
    plan.Command.Argv = std::move(argv);
    plan.Header = {FuseWriteHeader(fuse.Flasher), plan.Command.Text()};
    return plan;
}

std::string FuseWriteHeader(int32_t flasher) {
    // The three of old as they always read; the programmers after them in
    // one form.
    static constexpr std::array<const char*, 3> Headers{
        "Set fuses using USBtiny:", "Set fuses using USBasp: ", "Set fuses using PonySer"};
    if (flasher >= 0 && flasher < 3) return Headers[static_cast<size_t>(flasher)];
    if (flasher < 0 || flasher >= FlasherCount) return "Set fuses:";
    return std::string("Set fuses using ") + ProgrammerTitle[static_cast<size_t>(flasher)] + ":";
}

TToolCommand TouchedCommand(const TToolCommand& command, const std::string& device) {
    TToolCommand touched = command;
    auto& argv = touched.Argv;
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "-P") {
            argv[i + 1] = device;
            break;
        }
    return touched;
}

TRunEnd RunProgrammer(const TProgrammerPlan& plan, TToolReport& report, TRunWatch* watch) {
    for (const std::string& line : plan.Header) report.Add(line);
    report.AddCommand(plan.Command);
    const TStepStatus r = RunToolStep(
        plan.Command, TToolStream::StdErr, [&report](std::string_view line) { report.Add(line); },
        watch);
    if (r.Cancelled) return TRunEnd::Cancelled;
    return r.Status == 0 ? TRunEnd::Done : TRunEnd::Failed;
}
