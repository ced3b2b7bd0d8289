// Input inside a message: short plain values read as they stand, and nothing a file holds can
// make a message long or reach the terminal showing it as a command.

#include <gtest/gtest.h>

#include <string>

#include "base/QuotedInput.h"

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

TEST(QuotedInput, ShowsPlainTextAsItIsAndEscapesWhatIsNotText) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"it's 1,5", "'it's 1,5'"},
        {"Ñandú café", "'Ñandú café'"},
        {"北京 \xF0\x9F\x98\x80", "'北京 \xF0\x9F\x98\x80'"},
        {"a\tb\nc\rd", "'a\\tb\\nc\\rd'"},
        {std::string("nul\0!", 5), "'nul\\x00!'"},
        // A title and a cleared screen from a header cell.
        {"\x1b]0;pwned\x07\x1b[2J", "'\\x1b]0;pwned\\x07\\x1b[2J'"},
        {"del\x7f", "'del\\x7f'"},
        // C1 controls are valid UTF-8 but commands to a terminal (U+009B is CSI).
        {"\xC2\x9b"
         "2J \xC2\x85",
         "'\\u009b2J \\u0085'"},
        {"\xC2\xA0nbsp", "'\xC2\xA0nbsp'"},
        // Not UTF-8: a stray byte, a cut sequence, an overlong form, an encoded surrogate.
        {"\xff", "'\\xff'"},
        {"\xc3\x28", "'\\xc3('"},
        {"end \xE2\x82", "'end \\xe2\\x82'"},
        {"\xC0\xAF", "'\\xc0\\xaf'"},
        {"\xED\xA0\x80", "'\\xed\\xa0\\x80'"},
        {"\xF4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(QuotedInput(c.text), c.shown);
    }
}

TEST(QuotedInput, CutsLongTextAtACharacterOrEscapeBoundary) {
    const std::string limit(kQuotedInputLimit, 'x');
    EXPECT_EQ(QuotedInput(limit), "'" + limit + "'");
    EXPECT_EQ(QuotedInput(limit + "y"), "'" + limit + kEllipsis + "'");

    // A 100 MB cell gives a short line.
    const std::string huge(100u << 20, 'z');
    EXPECT_EQ(QuotedInput(huge), "'" + std::string(kQuotedInputLimit, 'z') + kEllipsis + "'");

    // Multi-byte characters count once and are never split.
    std::string accents;
    for (size_t i = 0; i < kQuotedInputLimit + 5; ++i) {
        accents += "é";
    }
    std::string shown;
    for (size_t i = 0; i < kQuotedInputLimit; ++i) {
        shown += "é";
    }
    EXPECT_EQ(QuotedInput(accents), "'" + shown + kEllipsis + "'");

    // An escape that would pass the limit is left out whole.
    const std::string nearly(kQuotedInputLimit - 2, 'x');
    EXPECT_EQ(QuotedInput(nearly + "\x1b"
                                   "abc"),
              "'" + nearly + kEllipsis + "'");
    EXPECT_EQ(QuotedInput(nearly + "\n"), "'" + nearly + "\\n'");
}

}  // namespace
