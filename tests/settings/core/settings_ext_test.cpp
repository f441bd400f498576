/*
 * Checks the block of extra settings that EncodeSettingsExt turns into bytes and DecodeSettingsExt
 * reads back. A block has a 12-byte head with magic, version and the length of the field area,
 * then the fields, then a CRC-32 over the fields alone. Each field is a two-byte id, a two-byte
 * length and the value, low byte first. Many settings are written only when they differ from their
 * default, so decoding has to put the default back when a field is absent. Unknown fields are
 * carried along, and a block that fails a check leaves the target as it was.
 */
#include "settings/core/settings_ext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Flags, numbers and names here are set away from their defaults, such as verify off, six jobs and
// a network debug server. A field that the encoder drops or the decoder misses then shows up as an
// unequal result in the round trip.
TSettingsExt Sample() {
    TSettingsExt e;
    e.MonitorDevice = "/dev/ttyUSB0";
    e.ProgrammerDevice = "/dev/ttyACM1";
    e.SyntaxColours = false;
    e.MonitorTimestamps = true;
    e.MonitorHexView = true;
    e.VerifyFlash = false;
    e.ShowCommandLines = true;
    e.ParallelJobs = 6;
    e.MonitorLineEnds = 4;
    e.MonitorBaud = 250000;
    e.MonitorCodePage = true;
    e.Controller = "atmega2560";
    e.DebugTarget = DebugOnNetworkServer;
    e.DebugPort = "/dev/ttyACM0";
    e.DebugBaud = 38400;
    e.DebugServer = "localhost:4242";
    e.DebugServerStart = "avarice --debugwire --jtag usb :4242";
    e.DebugDownload = false;
    e.AutoComplete = false;
    // Two ids the decoder does not know. One has an empty value; the other is above 255, so both
    // id bytes count, and holds 0xff and 0x00 to show that the value is kept as raw bytes.
    e.Unknown = {{77, {}}, {300, {0xff, 0x00, 0x10}}};
    return e;
}

TEST(SettingsExt, LayoutIsMagicVersionLengthFieldsAndChecksum) {
    TSettingsExt e;
    e.MonitorDevice = "/dev/x";
    const std::vector<uint8_t> b = EncodeSettingsExt(e);
    // Id 1, length 6 and six characters make 10 bytes; id 3, length 1 and one value byte make 5.
    // The length in the head is therefore 15. The colours field is there although nothing changed
    // it, and the comparison of the whole block shows that no other default is written.
    const std::vector<uint8_t> fields{1, 0, 6, 0, '/', 'd', 'e', 'v', '/', 'x',  // monitor
                                      3, 0, 1, 0, 1};                            // colours on
    std::vector<uint8_t> expected{
        'T', 'L', 'V', 'X', 1, 0, 0, 0, static_cast<uint8_t>(fields.size()), 0, 0, 0};
    expected.insert(expected.end(), fields.begin(), fields.end());
    const uint32_t crc = Crc32(fields);
    // The checksum goes out lowest byte first and leaves out the head, so the magic, version and
    // length need checks of their own.
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    EXPECT_EQ(b, expected);
}

TEST(SettingsExt, VerifyAfterFlashingIsOnUnlessAFieldSaysOff) {
    TSettingsExt off;
    off.VerifyFlash = false;
    const std::vector<uint8_t> b = EncodeSettingsExt(off);
    // Id 6, length 1, value 0. The search finds the field wherever it stands, so the test does not
    // fix the order of the fields.
    const std::vector<uint8_t> field{6, 0, 1, 0, 0};
    EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
    // A block written before the setting existed (or with it on) has no
    // such field and reads as on.
    TSettingsExt back;
    // Starts from the opposite of the default. A fresh object is already on, and would pass even
    // if decoding never touched the setting.
    back.VerifyFlash = false;
    ASSERT_TRUE(DecodeSettingsExt(EncodeSettingsExt(TSettingsExt{}), back));
    EXPECT_TRUE(back.VerifyFlash);
}

TEST(SettingsExt, ShowCommandLinesIsOffUnlessAFieldSaysOn) {
    TSettingsExt on;
    on.ShowCommandLines = true;
    const std::vector<uint8_t> b = EncodeSettingsExt(on);
    const std::vector<uint8_t> field{7, 0, 1, 0, 1};
    EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
    TSettingsExt back;
    // Set to on beforehand, so that only a decoder that resets the missing setting passes.
    back.ShowCommandLines = true;
    ASSERT_TRUE(DecodeSettingsExt(EncodeSettingsExt(TSettingsExt{}), back));
    EXPECT_FALSE(back.ShowCommandLines);
}

TEST(SettingsExt, ParallelJobsIsOnePerCoreUnlessAFieldGivesANumber) {
    // The lowest number, one in between and the highest. Zero is left out because it stands for
    // one job per core and writes no field.
    for (const uint8_t jobs : {uint8_t{1}, uint8_t{6}, MaxJobsSetting}) {
        TSettingsExt e;
        e.ParallelJobs = jobs;
        const std::vector<uint8_t> b = EncodeSettingsExt(e);
        const std::vector<uint8_t> field{8, 0, 1, 0, jobs};
        EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
        TSettingsExt back;
        ASSERT_TRUE(DecodeSettingsExt(b, back));
        EXPECT_EQ(back.ParallelJobs, jobs);
    }
    // The default writes no field at all.
    const std::vector<uint8_t> plain = EncodeSettingsExt(TSettingsExt{});
    TSettingsExt back;
    // The 3 must give way to 0, or a job count from an earlier load would outlive a block that
    // does not mention it.
    back.ParallelJobs = 3;
    ASSERT_TRUE(DecodeSettingsExt(plain, back));
    EXPECT_EQ(back.ParallelJobs, 0);
}

TEST(SettingsExt, MonitorLineEndsIsAnyUnlessAFieldNamesOne) {
    // Mode 0 is the default and has no field, so the count starts at 1. It runs up to 4: the
    // sample above uses 4, and a 5 is refused as damage further down.
    for (uint8_t mode = 1; mode <= MaxLineEndsSetting; ++mode) {
        TSettingsExt e;
        e.MonitorLineEnds = mode;
        const std::vector<uint8_t> b = EncodeSettingsExt(e);
        const std::vector<uint8_t> field{9, 0, 1, 0, mode};
        EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
        TSettingsExt back;
        ASSERT_TRUE(DecodeSettingsExt(b, back));
        EXPECT_EQ(back.MonitorLineEnds, mode);
    }
    // The default writes no field: an older file reads as "any line end".
    const std::vector<uint8_t> plain = EncodeSettingsExt(TSettingsExt{});
    // Just the id and the length, without a value, so a field with any mode in it would be found.
    const std::vector<uint8_t> id{9, 0, 1, 0};
    EXPECT_EQ(std::search(plain.begin(), plain.end(), id.begin(), id.end()), plain.end());
    TSettingsExt back;
    back.MonitorLineEnds = 2;
    ASSERT_TRUE(DecodeSettingsExt(plain, back));
    EXPECT_EQ(back.MonitorLineEnds, 0);
}

// The rate typed in: four bytes, little-endian; one outside what a port
// takes is damage.
TEST(SettingsExt, MonitorBaudIsFourBytesInItsRange) {
    TSettingsExt e;
    e.MonitorBaud = 250000;
    const std::vector<uint8_t> b = EncodeSettingsExt(e);
    // 250000 is 0x0003D090, stored as 90 D0 03 00.
    const std::vector<uint8_t> field{11, 0, 4, 0, 0x90, 0xD0, 0x03, 0x00};
    EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
    // The encoder writes the 49 as it stands. The block is whole and its checksum fits, so it is
    // the decoder's range check that has to refuse it.
    e.MonitorBaud = 49;
    TSettingsExt back;
    EXPECT_FALSE(DecodeSettingsExt(EncodeSettingsExt(e), back));
}

TEST(SettingsExt, ControllerIsStoredByNameOnlyWhenSet) {
    TSettingsExt e;
    e.Controller = "atmega2560";
    const std::vector<uint8_t> b = EncodeSettingsExt(e);
    // Both tens have their own meaning: the first is the field's id, the second the ten characters
    // of the name, which is stored without a closing zero.
    const std::vector<uint8_t> field{10,  0,   10,  0,   'a', 't', 'm',
                                     'e', 'g', 'a', '2', '5', '6', '0'};
    EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
    TSettingsExt back;
    ASSERT_TRUE(DecodeSettingsExt(b, back));
    EXPECT_EQ(back.Controller, "atmega2560");
    // Empty (one of the record's own four) writes no field.
    const std::vector<uint8_t> plain = EncodeSettingsExt(TSettingsExt{});
    const std::vector<uint8_t> id{10, 0};
    EXPECT_EQ(std::search(plain.begin(), plain.end(), id.begin(), id.end()), plain.end());
}

TEST(SettingsExt, AControllerFieldThatIsNoNameIsDamage) {
    // Whatever reaches the compiler's -mmcu= must be a plain name.
    for (const std::string& bad :
         std::vector<std::string>{"", "atmega2560 -v", "../x", "ATMEGA8", std::string(33, 'a')}) {
        SCOPED_TRACE(bad);
        // Puts the block together by hand with a fitting checksum, so that the name itself is the
        // one thing wrong. The names tried are empty, contain a space and an option, contain a
        // path, use capitals, or have 33 characters and are too long. One byte is enough for each
        // length here.
        std::vector<uint8_t> fields{10, 0, static_cast<uint8_t>(bad.size()), 0};
        for (const char c : bad) fields.push_back(static_cast<uint8_t>(c));
        std::vector<uint8_t> block{'T', 'L', 'V', 'X', 1, 0, 0, 0};
        for (const uint32_t b : {static_cast<uint32_t>(fields.size()), 0u, 0u, 0u})
            block.push_back(static_cast<uint8_t>(b));
        for (const uint8_t b : fields) block.push_back(b);
        const uint32_t crc = Crc32(fields);
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        TSettingsExt back;
        back.MonitorDevice = "kept";
        EXPECT_FALSE(DecodeSettingsExt(block, back));
        // The device set before the call must survive, so a bad name costs the whole block and not
        // just its own field.
        EXPECT_EQ(back.MonitorDevice, "kept");
    }
}

TEST(SettingsExt, TheDebugTargetIsTheSimulatorWhenNothingSaysOtherwise) {
    // The defaults write nothing: an older file reads as the simulator.
    const std::vector<uint8_t> plain = EncodeSettingsExt(TSettingsExt{});
    for (uint8_t id = 13; id <= 18; ++id) {
        const std::vector<uint8_t> field{id, 0};
        // Searches the field area alone: 12 bytes of head are skipped in front and 4 bytes of
        // checksum behind, where the same two bytes could turn up by chance.
        EXPECT_EQ(std::search(plain.begin() + 12, plain.end() - 4, field.begin(), field.end()),
                  plain.end() - 4)
            << int(id);
    }
    TSettingsExt e;
    e.DebugTarget = DebugOnSerialServer;
    e.DebugBaud = 250000;
    const std::vector<uint8_t> b = EncodeSettingsExt(e);
    for (const std::vector<uint8_t>& field : {std::vector<uint8_t>{13, 0, 1, 0, 1},
                                              std::vector<uint8_t>{15, 0, 4, 0, 0x90, 0xD0, 3, 0}})
        EXPECT_NE(std::search(b.begin(), b.end(), field.begin(), field.end()), b.end());
    TSettingsExt back;
    ASSERT_TRUE(DecodeSettingsExt(plain, back));
    EXPECT_EQ(back.DebugTarget, DebugOnSimulator);
    EXPECT_EQ(back.DebugBaud, DefaultDebugBaud);
    EXPECT_TRUE(back.DebugDownload);
}

TEST(SettingsExt, CompletionAsYouTypeIsOnUnlessAFieldSaysOff) {
    TSettingsExt back;
    // Off beforehand, so the default has to be put back by decoding. The same object is used again
    // below, where a field has to turn it off once more.
    back.AutoComplete = false;
    ASSERT_TRUE(DecodeSettingsExt(EncodeSettingsExt(TSettingsExt{}), back));
    EXPECT_TRUE(back.AutoComplete);
    TSettingsExt noAuto;
    noAuto.AutoComplete = false;
    const std::vector<uint8_t> off = EncodeSettingsExt(noAuto);
    const std::vector<uint8_t> field{19, 0, 1, 0, 0};
    EXPECT_NE(std::search(off.begin(), off.end(), field.begin(), field.end()), off.end());
    ASSERT_TRUE(DecodeSettingsExt(off, back));
    EXPECT_FALSE(back.AutoComplete);
}

TEST(SettingsExt, Crc32IsTheCommonOne) {
    const std::string s = "123456789";
    // This is the published check value for the digits 1 to 9. The other tests work out their
    // checksums with Crc32 itself, so they would agree with a wrong one; here it is held against
    // an outside value.
    EXPECT_EQ(Crc32(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())), 0xCBF43926u);
}

TEST(SettingsExt, RoundTripKeepsKnownAndUnknownFields) {
    for (const TSettingsExt& e : {TSettingsExt{}, Sample()}) {
        TSettingsExt back;
        // For the default settings the device is empty, so this text must be gone after decoding
        // and not merely left alone.
        back.MonitorDevice = "overwritten";
        std::vector<uint8_t> bytes = EncodeSettingsExt(e);
        bytes.insert(bytes.end(), {9, 9, 9});  // whatever follows is not read
        ASSERT_TRUE(DecodeSettingsExt(bytes, back));
        EXPECT_EQ(back, e);
    }
}

TEST(SettingsExt, DamageOrAnotherVersionLeavesTheTargetAlone) {
    const std::vector<uint8_t> good = EncodeSettingsExt(Sample());
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TCase> cases{{"empty", {}}};
    // Edits a copy of the good block and leaves the stored checksum as it was.
    auto changed = [&](const char* what, auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        cases.push_back({what, b});
    };
    changed("magic", [](auto& b) { b[0] = 'X'; });
    changed("later version", [](auto& b) { b[4] = 2; });
    // With one more byte of fields, the checksum would end one byte past the data.
    changed("length past the end", [](auto& b) { b[8] += 1; });
    // Byte 11 is the highest of the four length bytes, so the block now claims some two thousand
    // million bytes of fields.
    changed("huge length", [](auto& b) { b[11] = 0x7f; });
    // Byte 20 is the second slash of the monitor device: 12 bytes of head, 4 of field header, then
    // "/dev". Ids and lengths stay whole, so it is the checksum that tells.
    changed("a flipped field byte", [](auto& b) { b[20] ^= 0x20; });
    changed("checksum", [](auto& b) {
        if (!b.empty()) b.back() ^= 0x80;
    });
    changed("cut short", [](auto& b) { b.resize(b.size() - 1); });
    // A field whose length runs past the field area, with a fitting checksum,
    // and a known field holding a value of the wrong form.
    auto rebuilt = [&](const char* what, std::vector<uint8_t> fields) {
        // Works out the checksum afresh, so these blocks get past it and must be refused for what
        // their fields say.
        std::vector<uint8_t> b{'T', 'L', 'V', 'X', 1, 0, 0, 0, static_cast<uint8_t>(fields.size()),
                               0,   0,   0};
        b.insert(b.end(), fields.begin(), fields.end());
        const uint32_t crc = Crc32(fields);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        cases.push_back({what, b});
    };
    // Id 1 claims nine bytes, but two follow.
    rebuilt("field overruns", {1, 0, 9, 0, 'a', 'b'});
    // A field header takes four bytes; here the area ends after three.
    rebuilt("half a field header", {1, 0, 0});
    rebuilt("colours of two bytes", {3, 0, 2, 0, 1, 1});
    rebuilt("colours value 7", {3, 0, 1, 0, 7});
    rebuilt("timestamps value 2", {4, 0, 1, 0, 2});
    rebuilt("hex view of no bytes", {5, 0, 0, 0});
    // As a C string the path would end at the zero and name another device, "a" instead of the
    // full three bytes.
    rebuilt("NUL inside a path", {1, 0, 3, 0, 'a', 0, 'b'});
    // One above the highest number a block may hold.
    rebuilt("parallel jobs 65", {8, 0, 1, 0, 65});
    rebuilt("parallel jobs of two bytes", {8, 0, 2, 0, 4, 0});
    rebuilt("line ends 5", {9, 0, 1, 0, 5});
    rebuilt("debug target 3", {13, 0, 1, 0, 3});
    rebuilt("debug baud 49", {15, 0, 4, 0, 49, 0, 0, 0});
    // The form is wrong and not the number: a rate takes four bytes.
    rebuilt("debug baud of two bytes", {15, 0, 2, 0, 0x96, 0});
    rebuilt("NUL inside the debug port", {14, 0, 3, 0, '/', 0, 'x'});
    rebuilt("NUL inside the server's command", {17, 0, 3, 0, 'a', 0, 'b'});
    rebuilt("download value 2", {18, 0, 1, 0, 2});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TSettingsExt out;
        // A decoder that filled the target field by field before it had checked everything would
        // lose this text in the later cases.
        out.MonitorDevice = "untouched";
        EXPECT_FALSE(DecodeSettingsExt(c.Bytes, out));
        EXPECT_EQ(out.MonitorDevice, "untouched");
    }
}

}  // namespace
