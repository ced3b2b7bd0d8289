// UTF-8 <-> UTF-16 at the automation boundary: every kind of text round-trips, ASCII and
// other text alike, and what does not decode becomes U+FFFD rather than being dropped.

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"

namespace {

TEST(Text, Utf8AndUtf16RoundTripAndReplaceWhatDoesNotDecode) {
    const std::u16string wide[] = {
        u"",
        u"C001",
        u"Pedido ingresado con el número 12",
        u"Ñandú, pingüino y café",
        u"Emoji \U0001F600 fuera del plano básico",
    };
    for (const std::u16string& text : wide) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    }
    EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToUtf16("bad \xFF byte"), u"bad \uFFFD byte");
    EXPECT_EQ(Utf8ToUtf16("cut \xC3"), u"cut \uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"lone \xD800 surrogate")), "lone \xEF\xBF\xBD surrogate");
}

// Well-formed text converts without the system's converter, straight into a caller's buffer
// if need be: every length of sequence and its edges, both ways; anything else is left to
// the converter.
TEST(Text, WellFormedTextConvertsByItselfIntoABufferIfNeedBe) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"Pedido 12", u"Pedido 12"},
        {"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF",
         u"\u0080 \u07FF \u0800 \uD7FF \uE000 \uFFFF"},
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", u"\U00010000 \U0010FFFF"},
        {"\xC3\x91"
         "and\xC3\xBA y caf\xC3\xA9 \xF0\x9F\x98\x80!",
         u"\u00D1and\u00FA y caf\u00E9 \U0001F600!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        ASSERT_EQ(Utf16UnitsOfUtf8(c.utf8), c.utf16.size());
        std::u16string written(c.utf16.size() + 1, u'#');
        WriteUtf16(c.utf8, written.data());
        EXPECT_EQ(written, c.utf16 + u"#");
    }
    const std::string invalid[] = {
        "\x80",
        "a\xFF",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "ab\xE2\x82",
        "\xE2\x28\xA1",
    };
    for (const std::string& text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf16UnitsOfUtf8(text), std::string_view::npos);
        // The converter replaces what does not decode.
        EXPECT_NE(Utf8ToUtf16(text).find(u'\uFFFD'), std::u16string::npos);
    }
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a\xDC00"
                                         u"b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\xD83D")), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\xDC00\xDC00")), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
