// The hot-path text conversions agree with base's on every kind of text, bad input included.

#include "components/pedidos/WideText.h"

#include <gtest/gtest.h>

#include "base/Text.h"

namespace order_service {
namespace {

// Each wide text must give the same UTF-8 as base's Utf16ToUtf8 and come back the same as
// Utf8ToUtf16, unpaired surrogates included.
TEST(WideText, AgreesWithTheGeneralConversion) {
    const std::u16string wide[] = {
        u"",
        u"C001",
        u"Pedido ingresado con el número 12",
        u"Ñandú, pingüino y café",
        u"Emoji \U0001F600 fuera del plano básico",
        std::u16string(u"lone \xD800 surrogate"),
        std::u16string(u"trailing high \xDBFF"),
    };
    for (const std::u16string& text : wide) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        std::string narrow = WideText::ToUtf8(text);
        EXPECT_EQ(narrow, Utf16ToUtf8(text));
        EXPECT_EQ(WideText::FromUtf8(narrow), Utf8ToUtf16(narrow));
    }
    // The narrow texts include a cut multi-byte sequence and an invalid byte, and both conversions
    // must agree on them.
    const std::string narrow[] = {"plain", "caf\xC3\xA9", "cut \xC3", "bad \xFF byte"};
    for (const std::string& text : narrow) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WideText::FromUtf8(text), Utf8ToUtf16(text));
    }
    // The invalid byte becomes the replacement character U+FFFD.
    EXPECT_EQ(WideText::FromUtf8("bad \xFF byte"), u"bad \uFFFD byte");
}

}  // namespace
}  // namespace order_service
