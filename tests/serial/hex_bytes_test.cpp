// Bytes typed as hex for the monitor to send.
#include "serial/hex_bytes.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of typed texts through ParseHexBytes, checking the bytes of accepted ones and the
// exact message of refused ones.
TEST(HexBytes, PairsWithOrWithoutGapsAndPrefixes) {
    const struct {
        const char* Text;
        const char* Bytes;  // null: refused
        // Compared only for refused rows; the "" of accepted rows is not checked.
        const char* Error;
    } Cases[] = {
        {"55 AA 0D", "\x55\xAA\x0D", ""},
        {"55,aa,0d", "\x55\xAA\x0D", ""},
        {"0x55 0XAA", "\x55\xAA", ""},
        {"55AA0D", "\x55\xAA\x0D", ""},
        {" 00 ", "", ""},  // a zero byte is a byte
        {"5", nullptr, "\"5\" is no whole number of hex bytes"},
        {"55 G1", nullptr, "\"G1\" is no hex byte"},
        {"  , ", nullptr, "no bytes were given"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        const auto bytes = ParseHexBytes(c.Text, error);
        if (!c.Bytes) {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_EQ(error, c.Error);
            continue;
        }
        // Ends the whole test on failure, since the next line dereferences the optional.
        ASSERT_TRUE(bytes.has_value()) << error;
        // A C string stops at its first zero byte, so the expected single '\0' is built with an
        // explicit length.
        EXPECT_EQ(*bytes, std::string(c.Text) == " 00 " ? std::string(1, '\0') : c.Bytes);
    }
}

}  // namespace
