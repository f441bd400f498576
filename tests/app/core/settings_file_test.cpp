/*
 * Checks how the settings get from the configuration file into the global variables and back,
 * including start-up and shutdown around them. The file is a fixed record of 14 little-endian
 * 32-bit values, optionally followed by an extension block that is encoded separately. A test
 * usually puts bytes on disk through the temporary root, calls a load or save, then compares the
 * globals, the result code and the raw file. Because the globals are shared by the whole process,
 * the fixture and many tests set them to known values first, so that values left over cannot pass
 * for loaded ones. Start-up tests also check what is printed and how much input is consumed.
 */
#include "settings/core/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "app/core/first_info.h"
#include "app/core/startup.h"
#include "editor/view/block_guard.h"
#include "project/chosen_chip.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/core/temp_root.h"

namespace {

// Builds the bytes expected of a saved file: the record first, the encoded block straight after
// it.
std::vector<uint8_t> WithBlock(std::vector<uint8_t> record, const TSettingsExt& ext) {
    const std::vector<uint8_t> block = EncodeSettingsExt(ext);
    record.insert(record.end(), block.begin(), block.end());
    return record;
}

// Fourteen values of four bytes make 56, so value n starts at byte 4n. Tests below rely on this
// when they index single bytes or cut the record to 55.
const std::vector<uint8_t> DefaultBytes =
    LittleEndianRecord({2, 0, 2, 2, 0, 0, 6, 1, 0, 0, 0, 1, 1, 0});
const std::vector<uint8_t> CustomBytes =
    LittleEndianRecord({3, 2, 1, 0, 1, 11, 10, 0, 1, 2, 3, 0, 8, 2});
// The same fourteen values as CustomBytes, grouped as the struct holds them: 2, 3 and 7 values,
// then two single ones. Both must be changed together.
const SumSettings CustomSettings{{3, 2}, {1, 0, 1}, {11, 10, 0, 1, 2, 3, 0}, 8, 2};

// The message names the file where it was to be written, as the user knows
// it: without the test's root in front.
const std::string FailureMessage =
    "\nUnerwarteter Fehler: Kann Datei \"/home/user/.config/tolve/tolve.conf\" nicht schreiben "
    "...\n\n";

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Collects the live variables the program works with rather than AllSettings, so a load that
// forgot to unpack would show up.
SumSettings CurrentSettings() {
    return {McuSettings, FuseSettings, TermParams, ProgPortSetting, LinkerSettings};
}

// Leaves SettingsExt alone; tests that need a clean extension have to reset it themselves.
void SetCurrentSettings(const SumSettings& s) {
    AllSettings = s;
    UnpackSettings();
}

// Makes the file unreachable even for root: "home" becomes a regular file.
void BlockHome(const TTempRoot& root) {
    std::filesystem::remove_all(root.Root / "home");
    std::ofstream(root.Root / "home") << "not a directory";
}

class SettingsFile : public ::testing::Test {
protected:
    // Starts from values other than the defaults, so a test expecting defaults fails if the load
    // leaves the variables untouched.
    void SetUp() override { SetCurrentSettings(CustomSettings); }
    TTempRoot Root;
};

TEST_F(SettingsFile, MissingOrShortFileGivesDefaultsWrittenAtOnce) {
    // The last case is one byte short of the 56-byte record, the nearest miss that must still
    // count as unusable.
    const std::vector<std::optional<std::vector<uint8_t>>> cases{
        std::nullopt,            // no file at all
        std::vector<uint8_t>{},  // empty file
        std::vector<uint8_t>(CustomBytes.begin(), CustomBytes.begin() + 1),
        std::vector<uint8_t>(CustomBytes.begin(), CustomBytes.begin() + 55),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::filesystem::remove(Root.ConfPath());
        if (cases[i]) Root.WriteConf(*cases[i]);
        SetCurrentSettings(CustomSettings);

        // A stale extension value that must be gone after the load, although the file had none to
        // replace it with.
        SettingsExt.MonitorDevice = "/dev/ttyUSB7";
        EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Created);
        EXPECT_EQ(CurrentSettings(), DefaultSettings);
        EXPECT_EQ(SettingsExt, TSettingsExt{});
        EXPECT_EQ(Root.ReadConf(), WithBlock(DefaultBytes, TSettingsExt{}));
    }
}

TEST_F(SettingsFile, WholeRecordIsLoadedAsItIs) {
    Root.WriteConf(CustomBytes);
    EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(CurrentSettings(), CustomSettings);
    EXPECT_EQ(Root.ReadConf(), CustomBytes) << "loading must not rewrite a good file";
}

TEST_F(SettingsFile, OutOfRangeValuesAreNeitherCheckedNorChanged) {
    const std::vector<uint8_t> odd =
        LittleEndianRecord({-1, 7, 4, -3, 99, 12, 255, 2, -9, 3, 0x7fffffff, INT32_MIN, 9, -1});
    Root.WriteConf(odd);
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(McuSettings.McuTyp, -1);
    EXPECT_EQ(TermParams.RKey, INT32_MIN);
    EXPECT_EQ(LinkerSettings, -1);
    ASSERT_TRUE(SaveSettings(Root.ConfPath()));
    EXPECT_EQ(Root.ReadRecordPart(), odd);
}

// Record and block are judged separately. A bad block costs only the extension settings: the load
// still reports Loaded and leaves the file alone, and the next save replaces the damage with a
// block of defaults.
TEST_F(SettingsFile, AnythingButAGoodBlockAfterTheRecordLeavesTheRecordInUse) {
    TSettingsExt stored;
    stored.MonitorDevice = "/dev/ttyUSB0";
    const std::vector<uint8_t> good = WithBlock(CustomBytes, stored);
    std::vector<uint8_t> flipped = good;
    flipped.back() ^= 1;  // the checksum no longer fits
    std::vector<uint8_t> cut = good;
    // Three bytes less leave a block that starts properly but ends too early.
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> garbage = CustomBytes;
    garbage.insert(garbage.end(), 100, 0xaa);
    for (const auto& bytes : {flipped, cut, garbage}) {
        SCOPED_TRACE(bytes.size());
        Root.WriteConf(bytes);
        // Set again for each case, since the load before it has already reset the extension.
        SettingsExt.ProgrammerDevice = "left over";
        ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
        EXPECT_EQ(CurrentSettings(), CustomSettings);
        EXPECT_EQ(SettingsExt, TSettingsExt{}) << "a damaged block gives the defaults";
        EXPECT_EQ(Root.ReadConf(), bytes) << "the file is only rewritten at the end of the run";

        ASSERT_TRUE(SaveSettings(Root.ConfPath()));
        EXPECT_EQ(Root.ReadConf(), WithBlock(CustomBytes, TSettingsExt{}));
    }
}

TEST_F(SettingsFile, TheBlockComesBackAsSavedAndAnOldRecordOnlyFileStillLoads) {
    Root.WriteConf(CustomBytes);  // as an older program writes it
    SettingsExt.MonitorDevice = "stale";
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(SettingsExt, TSettingsExt{});

    TermParams.Port = MonitorPortDevice;
    SettingsExt.MonitorDevice = "/dev/ttyACM1";
    SettingsExt.ProgrammerDevice = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    SettingsExt.SyntaxColours = false;
    // An entry with a tag this program does not know must survive a load and a save, so the
    // settings of another version are not lost.
    SettingsExt.Unknown = {{200, {1, 2, 3}}};
    const TSettingsExt saved = SettingsExt;
    ASSERT_TRUE(SaveSettings(Root.ConfPath()));

    // Wipes record and extension in memory, so the values compared below can only have come from
    // the file.
    SetCurrentSettings(DefaultSettings);
    SettingsExt = TSettingsExt{};
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(SettingsExt, saved);
    EXPECT_EQ(TermParams.Port, MonitorPortDevice);
    // What a reader of the record alone finds first.
    SumSettings record{};
    // The whole file is passed, block included: decoding takes the record at the front and
    // tolerates the bytes after it.
    ASSERT_TRUE(DecodeSettings(Root.ReadConf(), record));
    EXPECT_EQ(record.Set3.Port, MonitorPortDevice);
}

TEST_F(SettingsFile, SaveStoresTheCurrentVariables) {
    Root.WriteConf(DefaultBytes);
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    McuSettings.McuTyp = 3;  // what a dialog does
    LinkerSettings = 2;
    ASSERT_TRUE(SaveSettings(Root.ConfPath()));

    SetCurrentSettings(DefaultSettings);
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(McuSettings.McuTyp, 3);
    EXPECT_EQ(LinkerSettings, 2);
}

TEST_F(SettingsFile, AnOldControllerIsItsNumberAndAnyOtherItsName) {
    Root.WriteConf(DefaultBytes);
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    // Searched for as raw bytes, so the check does not depend on the decoder that the reload below
    // uses.
    const std::vector<uint8_t> nameField{10,  0,   10,  0,   'a', 't', 'm',
                                         'e', 'g', 'a', '2', '5', '6', '0'};
    auto hasName = [&](const std::vector<uint8_t>& bytes) {
        return std::search(bytes.begin(), bytes.end(), nameField.begin(), nameField.end()) !=
               bytes.end();
    };

    // What the dialog does on OK with the ATmega2560.
    StoreChosenChip(*FindChip("atmega2560"), McuSettings, SettingsExt);
    ASSERT_TRUE(SaveSettings(Root.ConfPath()));
    EXPECT_EQ(Root.ReadRecordPart(), DefaultBytes) << "an older reader still finds ATmega168";
    EXPECT_TRUE(hasName(Root.ReadConf()));
    SetCurrentSettings(CustomSettings);
    SettingsExt = TSettingsExt{};
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    EXPECT_EQ(ChosenChip(McuSettings, SettingsExt), FindChip("atmega2560"));

    // Back to one of the four: its number, exactly as before, and no name.
    StoreChosenChip(*FindChip("atmega328p"), McuSettings, SettingsExt);
    ASSERT_TRUE(SaveSettings(Root.ConfPath()));
    std::vector<uint8_t> expected = DefaultBytes;
    // The controller is the first value, and as 3 fits into one byte only the lowest byte differs
    // from the defaults.
    expected[0] = 3;
    EXPECT_EQ(Root.ReadRecordPart(), expected);
    EXPECT_FALSE(hasName(Root.ReadConf()));
    EXPECT_EQ(Root.ReadConf(), WithBlock(expected, TSettingsExt{}));
}

TEST_F(SettingsFile, NewFileGetsModeFromTheUmask) {
    // The umask belongs to the whole process, so it is put back before the ASSERT, which could
    // leave the test early. A requested 0666 without the bits of 027 gives 0640.
    const mode_t old = umask(027);
    const bool saved = SaveSettings(Root.ConfPath());
    umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(stat(Root.ConfPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SettingsFile, UnwritablePlaceReportsFailure) {
    BlockHome(Root);
    // Even after WriteFailed the variables are usable: the defaults are set although they could
    // not be stored.
    EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::WriteFailed);
    EXPECT_EQ(CurrentSettings(), DefaultSettings) << "the run goes on with the defaults in memory";
    EXPECT_FALSE(SaveSettings(Root.ConfPath()));
}

TEST_F(SettingsFile, DirectoryInThePlaceOfTheFileIsMissingAndUnwritable) {
    // A folder cannot be read as a settings file, so the load falls back to the defaults, and
    // writing them then fails as well.
    std::filesystem::create_directory(Root.ConfPath());
    EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::WriteFailed);
}

// A plain open of a pipe waits for the other end, which would hang the program at start. The case
// with a reader matters because a non-blocking open for writing fails without one but succeeds
// with one, so the open alone would not reveal the pipe.
TEST_F(SettingsFile, APipeOrDeviceInThePlaceOfTheFileIsUnusableAndNeverWaitedOn) {
    const struct {
        const char* name;
        bool fifo;    // else a link to /dev/null
        bool reader;  // someone holds the pipe open for reading
    } cases[] = {
        {"pipe", true, false},
        {"pipe with a reader", true, true},
        {"device", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Root.ConfPath());
        if (c.fifo)
            ASSERT_EQ(mkfifo(Root.ConfPath().c_str(), 0644), 0);
        else
            std::filesystem::create_symlink("/dev/null", Root.ConfPath());
        // O_NONBLOCK lets this open return at once although nobody has the pipe open for writing.
        const int reader = c.reader ? open(Root.ConfPath().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        SetCurrentSettings(CustomSettings);
        {
            // The inner braces keep the guard around the load and save only, not around the checks
            // that follow.
            TBlockGuard guard(10);
            EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::WriteFailed);
            EXPECT_EQ(CurrentSettings(), DefaultSettings);
            EXPECT_FALSE(SaveSettings(Root.ConfPath()));
        }
        if (reader >= 0) {
            uint8_t byte = 0;
            // An empty pipe gives 0 when no writer is left and -1 when one still holds it; only a
            // positive count would mean that settings leaked into it.
            EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the pipe";
            close(reader);
        }
        // The pipe or link must still be there: saving may not replace it with a regular file.
        if (c.fifo)
            EXPECT_TRUE(std::filesystem::is_fifo(Root.ConfPath()));
        else
            EXPECT_TRUE(std::filesystem::is_symlink(Root.ConfPath()));
    }
}

TEST_F(SettingsFile, ReadOnlyFileCountsAsMissing) {
    // Root may write any file, so this case only exists for other users.
    if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
    Root.WriteConf(CustomBytes);
    std::filesystem::permissions(Root.ConfPath(), std::filesystem::perms::owner_read);
    // The content could be read, yet the load gives the defaults: a file that cannot be written
    // counts as missing. Writing the defaults then fails, and the old bytes stay.
    EXPECT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::WriteFailed);
    EXPECT_EQ(CurrentSettings(), DefaultSettings);
    EXPECT_EQ(Root.ReadConf(), CustomBytes);
}

// Start-up and end as main runs them, against the config folder below
// $TOLVE_ROOT.
class Startup : public SettingsFile {};

TEST_F(Startup, FirstRunMakesThePrivateFolderAndTheFileAndShowsTheNotice) {
    std::filesystem::remove_all(Root.Root / "home");
    // The empty first line answers the notice. Whatever follows belongs to the program and must
    // still be in the stream.
    std::istringstream in("\nleft for later");
    std::ostringstream out;
    EXPECT_TRUE(StartupSettings(in, out));
    EXPECT_EQ(Root.ReadRecordPart(), DefaultBytes);
    struct stat st {};
    ASSERT_EQ(stat(Root.ConfPath().parent_path().c_str(), &st), 0);
    // The folder is closed to other users, regardless of the mode of the file inside it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(out.str().find("            /home/user/.config/tolve/tolve.conf  "),
              std::string::npos)
        << "the notice names the file made";
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "left for later") << "the notice reads exactly one line";
}

TEST_F(Startup, ExistingFileLoadsSilently) {
    Root.WriteConf(CustomBytes);
    std::istringstream in("typed ahead\n");
    std::ostringstream out;
    EXPECT_TRUE(StartupSettings(in, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(CurrentSettings(), CustomSettings);
    EXPECT_EQ(in.tellg(), 0) << "no notice, so no input is read";
}

TEST_F(Startup, WriteFailureAtStartPrintsTheMessageBeforeAnyNotice) {
    BlockHome(Root);
    std::istringstream in("\n");
    std::ostringstream out;
    EXPECT_FALSE(StartupSettings(in, out));
    // Compares the whole output, so a notice before or after the message would fail the test.
    EXPECT_EQ(out.str(), FailureMessage);
}

TEST_F(Startup, EndClearsTheTerminalThenSaves) {
    Root.WriteConf(DefaultBytes);
    ASSERT_EQ(LoadSettings(Root.ConfPath()), TLoadResult::Loaded);
    TermParams.Baud = 11;
    std::ostringstream out;
    EXPECT_TRUE(ShutdownSettings(out));
    // rfind with position 0 matches only at the very start. The sequences set the colours and move
    // the cursor to the top left corner.
    EXPECT_EQ(out.str().rfind("\x1b[22;37m\x1b[22;40m\x1b[1;1H", 0), 0u);
    // Baud is the seventh value, index 6, so its lowest byte is at 6 * 4 = 24.
    EXPECT_EQ(Root.ReadConf()[24], 11);
}

TEST_F(Startup, WriteFailureAtEndPrintsTheMessage) {
    BlockHome(Root);
    std::ostringstream out;
    EXPECT_FALSE(ShutdownSettings(out));
    const std::string text = out.str();
    // Keeps the subtraction below from wrapping. Only the end of the output is compared, because
    // the terminal sequences come before the message.
    ASSERT_GE(text.size(), FailureMessage.size());
    EXPECT_EQ(text.substr(text.size() - FailureMessage.size()), FailureMessage);
}

TEST_F(Startup, EndMakesTheFolderAgainWhenItWentDuringTheRun) {
    Root.WriteConf(DefaultBytes);
    std::istringstream in;
    std::ostringstream out;
    ASSERT_TRUE(StartupSettings(in, out));
    // Start-up made sure of the folder, but that does not last; the save at the end has to create
    // the missing path itself.
    std::filesystem::remove_all(Root.Root / "home");
    TermParams.Baud = 9;
    EXPECT_TRUE(ShutdownSettings(out));
    EXPECT_EQ(Root.ReadConf()[24], 9);
}

// A settings file that earlier versions left in /home: read once, written to
// the new place, and never changed.
TEST_F(Startup, TheFormerFileIsReadOnceWhenTheNewPlaceHasNone) {
    TSettingsExt ext;
    ext.MonitorDevice = "/dev/ttyACM0";
    const std::vector<uint8_t> former = WithBlock(CustomBytes, ext);
    WriteFile(Root.FormerConfPath(), former);
    // Read-only for everyone: unlike the file at the new place, the former one need not be
    // writable to be used.
    std::filesystem::permissions(Root.FormerConfPath(), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    // Takes the folder away too, so start-up has to create it before it can copy the settings
    // across.
    std::filesystem::remove_all(Root.ConfPath().parent_path());
    SetCurrentSettings(DefaultSettings);

    std::istringstream in("typed ahead\n");
    std::ostringstream out;
    ASSERT_TRUE(StartupSettings(in, out));
    EXPECT_EQ(out.str(), "") << "the settings were found: no first-run notice";
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(CurrentSettings(), CustomSettings);
    EXPECT_EQ(SettingsExt, ext);
    EXPECT_EQ(Root.ReadConf(), former) << "written to the new place at once";
    EXPECT_EQ(ReadFile(Root.FormerConfPath()), former);

    // From now on the new file is the one: the former one is not read again.
    McuSettings.McuTyp = 1;
    ASSERT_TRUE(ShutdownSettings(out));
    SetCurrentSettings(DefaultSettings);
    ASSERT_TRUE(StartupSettings(in, out));
    EXPECT_EQ(McuSettings.McuTyp, 1);
    EXPECT_EQ(ReadFile(Root.FormerConfPath()), former) << "the former file is left as it is";
}

// The former file is consulted only if nothing is at the new place. Even a three-byte file there
// wins: it is replaced with defaults, and the custom values in the former file are not brought in.
TEST_F(Startup, AnythingAtTheNewPlaceWinsOverTheFormerFile) {
    const struct {
        const char* Name;
        std::vector<uint8_t> New;
        TLoadResult Want;
    } cases[] = {
        {"a whole record", DefaultBytes, TLoadResult::Loaded},
        {"a short file", {1, 2, 3}, TLoadResult::Created},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Root.FormerConfPath(), CustomBytes);
        Root.WriteConf(c.New);
        SetCurrentSettings(CustomSettings);
        EXPECT_EQ(LoadSettings(Root.ConfPath(), Root.FormerConfPath()), c.Want);
        EXPECT_EQ(CurrentSettings(), DefaultSettings);
        EXPECT_EQ(Root.ReadRecordPart(), DefaultBytes);
        EXPECT_EQ(ReadFile(Root.FormerConfPath()), CustomBytes);
    }
}

// A former file that is short, unreadable or not a regular file is treated like none: start-up
// succeeds as a first run, writes the defaults to the new place and leaves the old entry where it
// was.
TEST_F(Startup, AFormerFileThatCannotBeUsedGivesTheDefaultsWithTheNotice) {
    const struct {
        const char* Name;
        void (*Make)(const std::filesystem::path&);
        bool NeedsNonRoot;  // root reads any file
    } cases[] = {
        {"short",
         [](const std::filesystem::path& p) {
             WriteFile(p, {1, 2, 3, 4});
         },
         false},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         false},
        {"a pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         false},
        {"not readable",
         [](const std::filesystem::path& p) {
             WriteFile(p, CustomBytes);
             std::filesystem::permissions(p, std::filesystem::perms::owner_write);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsNonRoot && geteuid() == 0) continue;
        // The case before may have left a folder, a pipe or a file here, and start-up has written
        // a new configuration file. Both must go, or the former place would not be looked at.
        std::filesystem::remove_all(Root.FormerConfPath());
        std::filesystem::remove(Root.ConfPath());
        c.Make(Root.FormerConfPath());
        SetCurrentSettings(CustomSettings);
        std::istringstream in("\n");
        std::ostringstream out;
        {
            // Covers the pipe case, where a plain open for reading would wait for a writer that
            // does not come.
            TBlockGuard guard(10);
            ASSERT_TRUE(StartupSettings(in, out));
        }
        EXPECT_EQ(CurrentSettings(), DefaultSettings);
        EXPECT_EQ(Root.ReadRecordPart(), DefaultBytes);
        EXPECT_NE(out.str().find("Hinweis"), std::string::npos) << "the first-run notice";
        EXPECT_TRUE(std::filesystem::exists(Root.FormerConfPath())) << "left where it was";
    }
}

}  // namespace
