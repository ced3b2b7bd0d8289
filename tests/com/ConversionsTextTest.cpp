// Text conversions the measured tables do not reach: the other target widths, currency and
// decimal limits, dates read and written, truth-value words, and which locale applies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/Variant.h"

namespace {

// The two locales the conversions know; the tests below also check that other English and Spanish
// locales read as these.
constexpr LCID kEnglish = 0x0409;
constexpr LCID kSpanish = 0x2C0A;

TEST(NumbersFromText, ReadAtEachTargetsWidth) {
    // The expected status and value at each of three widths for one text; values are checked only
    // where the status succeeds.
    struct Case {
        const char16_t* text;
        HRESULT i2;
        SHORT i2Value;
        HRESULT ui1;
        BYTE ui1Value;
        HRESULT i8;
        LONGLONG i8Value;
    };
    // Hex text is read as a bit pattern of the target width, so "&HFFFF" is -1 as a 16-bit signed
    // value but 65535 at 64 bits. Fractions round half to even, so "255.5" gives 256 and "-0.4"
    // gives 0, which even the unsigned byte accepts.
    const Case cases[] = {
        {u"&HFFFF", S_OK, -1, DISP_E_OVERFLOW, 0, S_OK, 65535},
        {u"&HFF", S_OK, 255, S_OK, 255, S_OK, 255},
        {u"&H100", S_OK, 256, DISP_E_OVERFLOW, 0, S_OK, 256},
        {u"&HFFFFFFFFFFFFFFFF", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, S_OK, -1},
        {u"&H10000000000000000", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0},
        {u"-0.4", S_OK, 0, S_OK, 0, S_OK, 0},
        {u"-1", S_OK, -1, DISP_E_OVERFLOW, 0, S_OK, -1},
        {u"255.5", S_OK, 256, DISP_E_OVERFLOW, 0, S_OK, 256},
        {u"32767.5", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, S_OK, 32768},
        {u"-32768.5", S_OK, -32768, DISP_E_OVERFLOW, 0, S_OK, -32768},
        {u"9223372036854775807", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, S_OK,
         9223372036854775807LL},
        {u"9223372036854775808", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0},
        {u"1e19", DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0, DISP_E_OVERFLOW, 0},
        {u"0.5000000000000000000000000000001", S_OK, 1, S_OK, 1, S_OK, 1},
        {u"1e-100000000", S_OK, 0, S_OK, 0, S_OK, 0},
    };
    for (const Case& c : cases) {
        // Outputs start at 7 so the test can see that a failed call leaves its output untouched.
        SHORT i2 = 7;
        BYTE ui1 = 7;
        LONGLONG i8 = 7;
        EXPECT_EQ(VarI2FromStr(c.text, kEnglish, 0, &i2), c.i2);
        EXPECT_EQ(i2, SUCCEEDED(c.i2) ? c.i2Value : 7);
        EXPECT_EQ(VarUI1FromStr(c.text, kEnglish, 0, &ui1), c.ui1);
        EXPECT_EQ(ui1, SUCCEEDED(c.ui1) ? c.ui1Value : 7);
        EXPECT_EQ(VarI8FromStr(c.text, kEnglish, 0, &i8), c.i8);
        EXPECT_EQ(i8, SUCCEEDED(c.i8) ? c.i8Value : 7);
    }
}

TEST(NumbersFromText, RealsCurrencyAndDecimals) {
    double r8 = 0;
    // Hex that fits 32 bits is read as a signed 32-bit pattern and gives -1, while a wider pattern
    // keeps its full unsigned value.
    EXPECT_EQ(VarR8FromStr(u"&HFFFFFFFF", kEnglish, 0, &r8), S_OK);
    EXPECT_EQ(r8, -1.0);
    EXPECT_EQ(VarR8FromStr(u"&H100000000", kEnglish, 0, &r8), S_OK);
    EXPECT_EQ(r8, 4294967296.0);
    EXPECT_EQ(VarR8FromStr(u"1.7976931348623157e308", kEnglish, 0, &r8), S_OK);
    EXPECT_EQ(r8, 1.7976931348623157e308);
    EXPECT_EQ(VarR8FromStr(u"1e309", kEnglish, 0, &r8), DISP_E_OVERFLOW);
    // In the Spanish locale parentheses mean negative, '.' groups thousands and ',' is the decimal
    // point.
    EXPECT_EQ(VarR8FromStr(u"(1.234,5)", kSpanish, 0, &r8), S_OK);
    EXPECT_EQ(r8, -1234.5);
    float r4 = 0;
    EXPECT_EQ(VarR4FromStr(u"3.5e38", kEnglish, 0, &r4), DISP_E_OVERFLOW);
    EXPECT_EQ(VarR4FromStr(u"0.1", kEnglish, 0, &r4), S_OK);
    EXPECT_EQ(r4, 0.1f);

    // Currency counts ten-thousandths in 64 bits, so its limits are the 64-bit minimum and maximum
    // divided by 10000.
    CY cy{};
    EXPECT_EQ(VarCyFromStr(u"922337203685477.5807", kEnglish, 0, &cy), S_OK);
    EXPECT_EQ(cy.int64, 9223372036854775807LL);
    EXPECT_EQ(VarCyFromStr(u"-922337203685477.5808", kEnglish, 0, &cy), S_OK);
    EXPECT_EQ(cy.int64, -9223372036854775807LL - 1);
    EXPECT_EQ(VarCyFromStr(u"922337203685477.5808", kEnglish, 0, &cy), DISP_E_OVERFLOW);
    EXPECT_EQ(VarCyFromStr(u"0.00005", kEnglish, 0, &cy), S_OK);
    EXPECT_EQ(cy.int64, 0);  // half to even
    // 0.00015 is 1.5 units and half to even gives 2, while 0.00005 is 0.5 units and gives 0.
    EXPECT_EQ(VarCyFromStr(u"0.00015", kEnglish, 0, &cy), S_OK);
    EXPECT_EQ(cy.int64, 2);

    DECIMAL d{};
    // The largest 96-bit mantissa fills Hi32 and Lo64 entirely; one more overflows.
    EXPECT_EQ(VarDecFromStr(u"79228162514264337593543950335", kEnglish, 0, &d), S_OK);
    EXPECT_EQ(d.Hi32, 0xFFFFFFFFu);
    EXPECT_EQ(d.Lo64, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(VarDecFromStr(u"79228162514264337593543950336", kEnglish, 0, &d), DISP_E_OVERFLOW);
    // Too many places: rounded half to even to what 96 bits and 28 places hold.
    EXPECT_EQ(VarDecFromStr(u"-0.00000000000000000000000000025", kEnglish, 0, &d), S_OK);
    EXPECT_EQ(d.scale, 28);
    EXPECT_EQ(d.Lo64, 2u);
    EXPECT_EQ(d.sign, DECIMAL_NEG);
    // These 29 digits still fit 96 bits at scale 28, but the same digits led by 8 exceed the
    // mantissa, so the next value drops to scale 27.
    EXPECT_EQ(VarDecFromStr(u"7.9228162514264337593543950335", kEnglish, 0, &d), S_OK);
    EXPECT_EQ(d.scale, 28);
    EXPECT_EQ(VarDecFromStr(u"8.9228162514264337593543950335", kEnglish, 0, &d), S_OK);
    EXPECT_EQ(d.scale, 27);
    BSTR text = nullptr;
    ASSERT_EQ(VarBstrFromDec(&d, kEnglish, 0, &text), S_OK);
    // Dropping the last place rounds ...335: the kept digit 3 is odd, so half to even makes it
    // ...34.
    EXPECT_EQ(BstrView(text), u"8.922816251426433759354395034");  // half to even
    SysFreeString(text);
    // Trailing zeros are kept: "2.50" is 250 at scale 2, not 25 at scale 1.
    EXPECT_EQ(VarDecFromStr(u"2.50", kEnglish, 0, &d), S_OK);
    EXPECT_EQ(d.scale, 2);
    EXPECT_EQ(d.Lo64, 250u);
}

TEST(NumbersFromText, RefuseBadArgumentsAndUnknownLocales) {
    LONG value = 5;
    // A null output is refused as an invalid argument, while a null text counts as a type
    // mismatch.
    EXPECT_EQ(VarI4FromStr(u"1", kEnglish, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(VarI4FromStr(nullptr, kEnglish, 0, &value), DISP_E_TYPEMISMATCH);
    // An unknown locale fails and leaves value as it was.
    EXPECT_EQ(VarI4FromStr(u"1", 0x0407, 0, &value), DISP_E_UNKNOWNLCID);
    EXPECT_EQ(value, 5);
    // Other English and Spanish locales read as the two built-in ones.
    EXPECT_EQ(VarI4FromStr(u"1,5", 0x0809, 0, &value), S_OK);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(VarI4FromStr(u"1,5", 0x0C0A, 0, &value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(VarI4FromStr(u"1,5", LOCALE_INVARIANT, 0, &value), S_OK);
    EXPECT_EQ(value, 15);
    VARIANT_BOOL b = VARIANT_TRUE;
    // A number too large even for a truth value overflows rather than counting as true, and b
    // keeps its value.
    EXPECT_EQ(VarBoolFromStr(u"1e400", kEnglish, 0, &b), DISP_E_OVERFLOW);
    EXPECT_EQ(b, VARIANT_TRUE);
}

// Dates read back what the platform writes, in either locale.
TEST(DatesFromText, ReadTheLocalesLayoutsAndNames) {
    // Pins the current year so year-less text such as "1/2" resolves the same on every run; it is
    // reset to 0 at the end.
    OverrideCurrentYear(2024);
    struct Case {
        const char16_t* text;
        LCID lcid;
        std::optional<double> expected;  // none: DISP_E_TYPEMISMATCH
    };
    // Serial dates count days with the time of day as the fraction, so 45000.75 is day 45000 at
    // 18:00 and 0.75 alone is 6 PM; a negative serial keeps the time as a positive fraction, so
    // -1.5 is day -1 at noon.
    const Case cases[] = {
        {u"3/15/2023 6:00:00 PM", kEnglish, 45000.75},
        {u"15/3/2023 18:00:00", kSpanish, 45000.75},
        {u"15/3/2023", kEnglish, 45000},  // no 15th month: the other order
        {u"3/15/2023", kSpanish, 45000},
        {u"2023-03-15", kEnglish, 45000},
        {u"March 15, 2023", kEnglish, 45000},
        {u"15 marzo 2023", kSpanish, 45000},
        {u"Wednesday, March 15, 2023", kEnglish, 45000},
        {u"15-Mar-23", kEnglish, 45000},
        {u"3/15/99", kEnglish, 36234},
        {u"12/29/1899 12:00:00 PM", kEnglish, -1.5},
        {u"12:00:00 AM", kEnglish, 0},
        {u"00:00:00", kSpanish, 0},
        {u"6 PM", kEnglish, 0.75},
        {u"6:30 p.m.", kSpanish, 0.7708333333333334},
        {u"1/2", kEnglish, 45293},  // 2 January of the current year
        {u"1/2", kSpanish, 45323},  // 1 February
        {u"2/30/2023", kEnglish, std::nullopt},
        {u"25:00", kEnglish, std::nullopt},
        {u"13 PM", kEnglish, std::nullopt},
        {u"12:00:00:00", kEnglish, std::nullopt},
        {u"5", kEnglish, std::nullopt},
        {u"1/2/3/4", kEnglish, std::nullopt},
        {u"next Tuesday", kEnglish, std::nullopt},
        {u"", kEnglish, std::nullopt},
        {u"  ", kEnglish, std::nullopt},
        {u"1/1/10000", kEnglish, std::nullopt},
    };
    for (const Case& c : cases) {
        // 99 marks an untouched output, which every failed read must leave.
        DATE date = 99;
        const HRESULT hr = VarDateFromStr(c.text, c.lcid, 0, &date);
        const std::u16string text(c.text);
        if (c.expected) {
            EXPECT_EQ(hr, S_OK) << std::string(text.begin(), text.end());
            EXPECT_NEAR(date, *c.expected, 1e-9) << std::string(text.begin(), text.end());
        } else {
            EXPECT_EQ(hr, DISP_E_TYPEMISMATCH) << std::string(text.begin(), text.end());
            EXPECT_EQ(date, 99);
        }
    }
    DATE date = 0;
    // With a value-only flag the other part is dropped: the date keeps 45000 and the time keeps
    // 0.75.
    EXPECT_EQ(VarDateFromStr(u"3/15/2023 6:00:00 PM", kEnglish, VAR_DATEVALUEONLY, &date), S_OK);
    EXPECT_EQ(date, 45000);
    EXPECT_EQ(VarDateFromStr(u"3/15/2023 6:00:00 PM", kEnglish, VAR_TIMEVALUEONLY, &date), S_OK);
    EXPECT_EQ(date, 0.75);
    OverrideCurrentYear(0);
}

TEST(DatesToText, KeepOnePartWhenAsked) {
    BSTR text = nullptr;
    // DATEVALUEONLY writes only the date in the locale's layout and TIMEVALUEONLY only the time;
    // the Spanish time uses 24 hours.
    ASSERT_EQ(VarBstrFromDate(45000.75, kEnglish, VAR_DATEVALUEONLY, &text), S_OK);
    EXPECT_EQ(BstrView(text), u"3/15/2023");
    SysFreeString(text);
    ASSERT_EQ(VarBstrFromDate(45000.75, kSpanish, VAR_TIMEVALUEONLY, &text), S_OK);
    EXPECT_EQ(BstrView(text), u"18:00:00");
    SysFreeString(text);
    EXPECT_EQ(VarBstrFromDate(45000, kEnglish, 0, nullptr), E_INVALIDARG);

    SYSTEMTIME time{};
    // Splitting the serial also fills the weekday, and converting back gives the same serial.
    ASSERT_TRUE(VariantTimeToSystemTime(45000.75, &time));
    EXPECT_EQ(time.wDayOfWeek, 3);  // a Wednesday
    EXPECT_EQ(time.wHour, 18);
    DATE back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&time, &back));
    EXPECT_EQ(back, 45000.75);
    // An out-of-range month makes the reverse conversion fail.
    time.wMonth = 13;
    EXPECT_FALSE(SystemTimeToVariantTime(&time, &back));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.5, &time));
}

TEST(TruthValuesToText, WordsByFlagAndLocale) {
    struct Case {
        VARIANT_BOOL value;
        LCID lcid;
        ULONG flags;
        const char16_t* expected;
    };
    // Without VAR_LOCALBOOL the English words are used even in Spanish; any nonzero value counts
    // as true, and BOOLYESNO or BOOLONOFF choose the pair of words.
    const Case cases[] = {
        {VARIANT_TRUE, kSpanish, 0, u"True"},
        {1, kEnglish, 0, u"True"},
        {VARIANT_FALSE, kSpanish, VAR_LOCALBOOL, u"Falso"},
        {VARIANT_TRUE, kEnglish, VAR_BOOLYESNO, u"Yes"},
        {VARIANT_TRUE, kSpanish, VAR_BOOLYESNO | VAR_LOCALBOOL, u"S\u00ED"},
        {VARIANT_FALSE, kEnglish, VAR_BOOLONOFF, u"Off"},
        {VARIANT_TRUE, kSpanish, VAR_BOOLONOFF | VAR_LOCALBOOL, u"Activado"},
    };
    for (const Case& c : cases) {
        BSTR text = nullptr;
        ASSERT_EQ(VarBstrFromBool(c.value, c.lcid, c.flags, &text), S_OK);
        EXPECT_EQ(BstrView(text), std::u16string_view(c.expected));
        SysFreeString(text);
    }
}

// Restores an environment variable when it goes.
class ScopedEnv {
  public:
    // A null value unsets the variable for the scope; name_ keeps only the pointer, so the name
    // must outlive the object, as the string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the earlier value, or unsets a variable that had none.
    ~ScopedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserDefaultLocale, FollowsTheProcessLocale) {
    // Only names whose language part is "es" map to Spanish, whatever region, codeset or modifier
    // follows; every other name, including "estonian" and the empty one, falls back to English.
    EXPECT_EQ(LcidFromLocaleName("es_AR.UTF-8"), kSpanish);
    EXPECT_EQ(LcidFromLocaleName("es_ES@euro"), kSpanish);
    EXPECT_EQ(LcidFromLocaleName("es"), kSpanish);
    EXPECT_EQ(LcidFromLocaleName("en_GB.UTF-8"), kEnglish);
    EXPECT_EQ(LcidFromLocaleName("C.UTF-8"), kEnglish);
    EXPECT_EQ(LcidFromLocaleName("POSIX"), kEnglish);
    EXPECT_EQ(LcidFromLocaleName("estonian"), kEnglish);
    EXPECT_EQ(LcidFromLocaleName(""), kEnglish);

    {
        // With LC_ALL unset, LC_NUMERIC decides over LANG, so the user default is Spanish and
        // reads "1,5" as 1.5 rounded to 2.
        const ScopedEnv all("LC_ALL", nullptr);
        const ScopedEnv numeric("LC_NUMERIC", "es_AR.UTF-8");
        const ScopedEnv lang("LANG", "en_US.UTF-8");
        EXPECT_EQ(GetUserDefaultLCID(), kSpanish);
        LONG value = 0;
        EXPECT_EQ(VarI4FromStr(u"1,5", LOCALE_USER_DEFAULT, 0, &value), S_OK);
        EXPECT_EQ(value, 2);
        {
            // A set LC_ALL overrides LC_NUMERIC.
            const ScopedEnv over("LC_ALL", "en_US.UTF-8");
            EXPECT_EQ(GetUserDefaultLCID(), kEnglish);
        }
        {
            // An empty LC_NUMERIC is skipped, leaving LANG to decide.
            const ScopedEnv none("LC_NUMERIC", "");
            EXPECT_EQ(GetUserDefaultLCID(), kEnglish);  // LANG
        }
        // An explicit override also decides the thread locale; passing 0 ends it, after which the
        // system default follows the environment again.
        OverrideUserDefaultLCID(kEnglish);
        EXPECT_EQ(GetThreadLocale(), kEnglish);
        OverrideUserDefaultLCID(0);
        EXPECT_EQ(GetSystemDefaultLCID(), kSpanish);
    }
    // With none of the three variables set, the default is English.
    const ScopedEnv all("LC_ALL", nullptr);
    const ScopedEnv numeric("LC_NUMERIC", nullptr);
    const ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(GetUserDefaultLCID(), kEnglish);
}

}  // namespace
