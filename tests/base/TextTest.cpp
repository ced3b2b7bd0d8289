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

}  // namespace
