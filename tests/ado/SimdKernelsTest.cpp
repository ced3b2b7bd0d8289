// Every table of vector kernels the processor can run gives what a byte-by-byte reading
// gives, wherever in a vector the byte that matters stands; and the table in use is the one
// PEDIDOS_SIMD forces.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/simd/Simd.h"

namespace {

using testsupport::EveryKernelTable;

bool Escaped(char c) {
    return c == '\'' || c == '&' || c == '<' || c == '>' || c == '"';
}

}  // namespace

TEST(SimdChoice, ByNameOrTheWidest) {
    std::string note;
    const SimdKernels& widest = Simd::Choose("", note);
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(&widest, EveryKernelTable().back());
    struct Case {
        const char* Name;
        SimdLevel Level;
    };
    for (const Case c : {Case{"portable", SimdLevel::Portable}, Case{"sse2", SimdLevel::Sse2},
                         Case{"avx2", SimdLevel::Avx2}}) {
        note.clear();
        const SimdKernels& chosen = Simd::Choose(c.Name, note);
        if (Simd::Find(c.Level)) {
            EXPECT_EQ(chosen.Level, c.Level) << c.Name;
            EXPECT_EQ(std::string(chosen.Name), c.Name);
            EXPECT_TRUE(note.empty()) << note;
        } else {
            EXPECT_EQ(&chosen, &widest) << c.Name;
            EXPECT_EQ(note, std::string("PEDIDOS_SIMD=") + c.Name +
                                ": this processor cannot run it; using " + widest.Name);
        }
    }
    note.clear();
    EXPECT_EQ(&Simd::Choose("AVX-512", note), &widest);
    EXPECT_EQ(note,
              std::string("PEDIDOS_SIMD=AVX-512: not one of avx2, sse2 and portable; using ") +
                  widest.Name);
}

// The test programs run once as they are and once with each narrower table forced.
TEST(SimdChoice, TheTableInUseIsTheForcedOne) {
    const char* forced = std::getenv("PEDIDOS_SIMD");
    std::string note;
    const SimdKernels& expected = Simd::Choose(forced ? forced : "", note);
    EXPECT_EQ(&Simd::Active(), &expected) << Simd::Active().Name;
}

// A quote or an ampersand at every place of texts of every length up to a few vectors, found
// from every start.
TEST(SimdKernels, FindAndCopyUpToWhatStopsThem) {
    for (const SimdKernels* kernels : EveryKernelTable()) {
        for (size_t n = 0; n <= 70; ++n) {
            for (size_t at = 0; at <= n; ++at) {
                for (const char stop : {'\'', '"', '&', '<', '>'}) {
                    std::string text(n, 'a');
                    if (at < n) {
                        text[at] = stop;
                    }
                    // Bytes past the end must not count.
                    text += "'&'&'&'&'&'&'&'&";
                    for (size_t from = 0; from <= n; from += 3) {
                        const size_t quoteOrAmpersand =
                            at >= from && at < n && (stop == '\'' || stop == '&') ? at : n;
                        EXPECT_EQ(kernels->FindQuoteOrAmpersand(text.data(), from, n, '\''),
                                  quoteOrAmpersand)
                            << kernels->Name << " n=" << n << " at=" << at << " from=" << from;

                        std::string out(n + 32, '-');
                        size_t i = from;
                        char* end = kernels->CopyToAmpersand(text.data(), i, n, out.data() + from);
                        const size_t ampersand = at >= from && at < n && stop == '&' ? at : n;
                        EXPECT_EQ(i, ampersand) << kernels->Name << " n=" << n << " at=" << at;
                        EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(ampersand));
                        EXPECT_EQ(out.substr(from, ampersand - from),
                                  text.substr(from, ampersand - from));

                        const char* in = text.data() + from;
                        std::string copied(n + 32, '-');
                        char* copyEnd = kernels->CopyUnescaped(in, text.data() + n, copied.data());
                        const size_t escaped = at >= from && at < n && Escaped(stop) ? at : n;
                        EXPECT_EQ(in - text.data(), static_cast<std::ptrdiff_t>(escaped))
                            << kernels->Name << " n=" << n << " at=" << at;
                        EXPECT_EQ(std::string(copied.data(), copyEnd),
                                  text.substr(from, escaped - from));
                    }
                }
            }
        }
    }
}

// Each place of the written form holds a digit or its one separator; any other byte there
// is refused.
TEST(SimdKernels, TimestampShapeAtEveryPlace) {
    const std::string good = "2024-02-29T23:59:58";
    for (const SimdKernels* kernels : EveryKernelTable()) {
        EXPECT_TRUE(kernels->TimestampShape(good.data())) << kernels->Name;
        for (size_t k = 0; k < good.size(); ++k) {
            for (const char bad : {'/', ':', '-', 'T', 'a', ' ', '\0', '\xC3', '9'}) {
                std::string text = good;
                if (text[k] == bad || (bad == '9' && !(text[k] >= '0' && text[k] <= '9'))) {
                    continue;
                }
                text[k] = bad;
                const bool digitPlace = k != 4 && k != 7 && k != 10 && k != 13 && k != 16;
                const bool fits = digitPlace && bad >= '0' && bad <= '9';
                EXPECT_EQ(kernels->TimestampShape(text.data()), fits)
                    << kernels->Name << " " << k << " " << static_cast<int>(bad);
            }
        }
    }
}
