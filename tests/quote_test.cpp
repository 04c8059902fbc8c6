// Bad input as messages quote it: short, printable, one line.
#include <gtest/gtest.h>

#include "platform/quote.h"

namespace {

TEST(Quote, EscapesWhatATerminalWouldActOn) {
    using namespace std::string_literals;
    const struct { std::string in, out; } cases[] = {
        {"up", "\"up\""},
        {"", "\"\""},
        {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {"\x1b[31mred", "\"\\x1b[31mred\""},     // an escape sequence stays inert
        {"nul\0here"s, "\"nul\\x00here\""},      // a NUL no longer cuts the message
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"\xc3\xa9\x7f", "\"\\xc3\\xa9\\x7f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::quote(c.in), c.out);
}

TEST(Quote, CutsLongInputAndSaysHowLongItWas) {
    const std::string word(10 << 20, 'x');
    const std::string q = platform::quote(word);
    EXPECT_EQ(q, "\"" + std::string(platform::QUOTE_LIMIT, 'x') + "\"... (10485760 bytes)");
    EXPECT_EQ(platform::quote("abcdef", 6), "\"abcdef\"");
    EXPECT_EQ(platform::quote("abcdefg", 6), "\"abcdef\"... (7 bytes)");
    EXPECT_EQ(platform::printable("ab\ncdef", 4), "ab\\nc...");
}

} // namespace
