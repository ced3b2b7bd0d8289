// The braced text form of class and interface identifiers.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "com/Guid.h"

namespace {

// Leading-zero fields and non-zero trailing bytes, so the expected text checks that every group is
// padded with zeros to its full width.
constexpr GUID kRecordset{
    0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// Hexadecimal letters appear in several groups, so reading it from mixed-case text checks that
// case is ignored digit by digit.
constexpr GUID kMixed{0x0A1B2C3D, 0xE4F5, 0x0617, {0x28, 0x39, 0x4A, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F}};
// The largest value in every field, so each group must come out as plain F's at its full width.
constexpr GUID kAllOnes{
    0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// The buffer holds exactly 39 characters: the 38 of the braced form plus the terminator. The
// expected return of 39 counts that terminator, and building the u16string from the buffer relies
// on the call having written it.
std::u16string Text(const GUID& g) {
    OLECHAR buffer[39];
    int written = StringFromGUID2(g, buffer, 39);
    EXPECT_EQ(written, 39);
    return buffer;
}

TEST(Guid, WritesBracedUpperCaseText) {
    struct Case {
        GUID guid;
        std::u16string text;
    };
    // Besides the text itself, each expected string is checked to be 38 characters long, so a
    // table entry that lost or gained a digit fails as a length error.
    const Case cases[] = {
        {GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"},
        {kRecordset, u"{00000535-0000-0010-8000-00AA006D2EA4}"},
        {kMixed, u"{0A1B2C3D-E4F5-0617-2839-4A5B6C7D8E9F}"},
        {kAllOnes, u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.guid), c.text);
        EXPECT_EQ(c.text.size(), 38u);
    }
}

// A buffer of 38 leaves no room for the terminator, so the call must return 0 and write nothing;
// the 'x' placed in buffer[0] shows whether anything was written. A null buffer also returns 0.
TEST(Guid, RefusesABufferTooSmallForTheTerminator) {
    OLECHAR buffer[39];
    buffer[0] = u'x';
    EXPECT_EQ(StringFromGUID2(kRecordset, buffer, 38), 0);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(StringFromGUID2(kRecordset, nullptr, 39), 0);
}

TEST(Guid, ParsesEitherCaseAndRoundTrips) {
    const std::pair<const char16_t*, GUID> cases[] = {
        {u"{00000535-0000-0010-8000-00AA006D2EA4}", kRecordset},
        {u"{00000535-0000-0010-8000-00aa006d2ea4}", kRecordset},
        {u"{0a1B2c3D-e4F5-0617-2839-4a5B6c7D8e9F}", kMixed},
        {u"{ffffffff-ffff-ffff-ffff-ffffffffffff}", kAllOnes},
    };
    // Each text is parsed and compared as a GUID, then written back out to check it gives the full
    // 38 characters. The last step parses kMixed from its own upper-case text.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& [text, expected] = cases[i];
        CLSID parsed{};
        ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
        EXPECT_EQ(parsed, expected);
        EXPECT_EQ(Text(parsed).size(), 38u);
    }
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(Text(kMixed).c_str(), &back), S_OK);
    EXPECT_EQ(back, kMixed);
}

TEST(Guid, RejectsMalformedTextAndLeavesTheOutputAlone) {
    const char16_t* bad[] = {
        u"",
        u"00000535-0000-0010-8000-00AA006D2EA4",     // no braces
        u"{00000535-0000-0010-8000-00AA006D2EA4",    // no closing brace
        u"{00000535-0000-0010-8000-00AA006D2EA4}x",  // trailing text
        u"{00000535-0000-0010-8000-00AA006D2EA}",    // a digit short
        u"{00000535-0000-0010-8000-00AA006D2EA45}",  // a digit too many
        u"{00000535+0000-0010-8000-00AA006D2EA4}",   // wrong separator
        u"{0000053G-0000-0010-8000-00AA006D2EA4}",   // not hexadecimal
        u"{00000535-0000-0010-800000AA006D2EA4}",    // a separator missing
        u" {00000535-0000-0010-8000-00AA006D2EA4}",  // leading blank
        u"ADODB.Recordset",
    };
    // Every rejected text must give CO_E_CLASSSTRING and leave out still holding kMixed, so a
    // parser that fills fields before it fails shows here. The blank and trailing-text cases mean
    // only the exact braced form is accepted.
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        CLSID out = kMixed;
        EXPECT_EQ(CLSIDFromString(bad[i], &out), CO_E_CLASSSTRING);
        EXPECT_EQ(out, kMixed);
    }
    CLSID out{};
    // A null text or a null output is an argument error, E_INVALIDARG, not the class-string error
    // used for malformed text.
    EXPECT_EQ(CLSIDFromString(nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromString(u"{00000535-0000-0010-8000-00AA006D2EA4}", nullptr), E_INVALIDARG);
}

}  // namespace
