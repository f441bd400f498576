// The version numbers the manual pages explain are the ones the program
// carries: the release in CMakeLists.txt, the old texts of the first-start
// notice and the about box, the simulator's protocol version.
#include <gtest/gtest.h>

#include <string>

#include "docs/doc_source.h"

namespace {

// Takes the run of digits and dots after the key, so "project(tolve VERSION 1.2.3 LANGUAGES" would
// give "1.2.3". Empty when the key is not found.
std::string ProjectVersion() {
    const std::string cmake = ReadSource("CMakeLists.txt");
    const std::string key = "project(tolve VERSION ";
    const size_t at = cmake.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return cmake.substr(from, cmake.find_first_not_of("0123456789.", from) - from);
}

TEST(Versions, TheManualPagesCarryTheRelease) {
    const std::string version = ProjectVersion();
    // Must stop here: with an empty version the last search below would look for just "tolve " and
    // could match any mention of the program.
    ASSERT_FALSE(version.empty()) << "no version in CMakeLists.txt";
    for (const char* page : {"tolve.1", "sim/tolve-sim.1"}) {
        const std::string text = ReadSource(page);
        const std::string th = text.substr(0, text.find('\n'));
        // The closing quote is part of the search, so 1.2 does not match a page that says 1.2.3.
        EXPECT_NE(th.find("\"tolve " + version + "\""), std::string::npos) << page << ": " << th;
    }
    EXPECT_NE(ManSection(ReadSource("tolve.1"), "VERSIONS").find("tolve " + version),
              std::string::npos);
}

TEST(Versions, TheTextsTheManualPageExplainsAreTheProgramsTexts) {
    const std::string versions = ManSection(ReadSource("tolve.1"), "VERSIONS");
    const struct {
        const char* Text;
        const char* Source;
    } texts[] = {{"TOLVE 0.03", "app/core/first_info.cpp"},
                 {"AVR-Programming v0.002", "app/view/tolve_app.cpp"},
                 {"tolve-recovery 1", "app/core/recovery_file.cpp"}};
    // Each text has to stand in both places. A source file that was moved reads as empty and fails
    // here too.
    for (const auto& t : texts) {
        EXPECT_NE(versions.find(t.Text), std::string::npos) << t.Text << " is not explained";
        EXPECT_NE(ReadSource(t.Source).find(t.Text), std::string::npos)
            << t.Source << " no longer says " << t.Text;
    }
    // The protocol number is spelled out on both sides, so raising it means changing the page, the
    // header and these two lines together.
    EXPECT_NE(versions.find("hello tolve-sim 1"), std::string::npos);
    EXPECT_NE(ReadSource("sim/sim_protocol.h").find("SimProtocolVersion = 1"), std::string::npos);
}

}  // namespace
