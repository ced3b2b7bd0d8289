/*
 * Turns each native cell value into its text in the format. Cell picks the path by the CellForm of
 * the field's type. Decimals, GUIDs, binary, variants and text use their own helpers into a
 * std::string; every other form goes through Fixed, which reads the raw cell into a kBufferSize
 * stack buffer. Integers share Digits; floating values may fall back to to_chars and TrimFloat;
 * date forms share DateTimeText's fixed offsets. A writer's length of 0 means no text, and Cell
 * turns it into false.
 */
#include "ado/xml/ValueFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ado/model/CellCodec.h"
#include "ado/model/DateParts.h"
#include "ado/model/DecimalValue.h"
#include "ado/model/TextForms.h"
#include "ado/xml/DoubleDigits.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

// "1.2500000000000000e+02" style output of to_chars, made into ADO's form: trailing zeros of
// the mantissa and a bare point removed, an upper-case E.
size_t TrimFloat(char* out, size_t length) {
    // Example: "1.2500000000000000e+02" has its mantissa end at 18. Its zeros are cut to "1.25",
    // 'E' goes at 4, and "+02" moves left after it, giving "1.25E+02", length 8.
    char* e = static_cast<char*>(std::memchr(out, 'e', length));
    const size_t mantissaEnd = e ? static_cast<size_t>(e - out) : length;
    size_t cut = mantissaEnd;
    // Zeros are trimmed only when the mantissa has a point, so "100" keeps its zeros.
    if (std::memchr(out, '.', mantissaEnd)) {
        while (cut > 0 && out[cut - 1] == '0') {
            --cut;
        }
        if (cut > 0 && out[cut - 1] == '.') {
            --cut;
        }
    }
    if (!e) {
        return cut;
    }
    out[cut] = 'E';
    const size_t exponentLength = length - mantissaEnd - 1;
    std::memmove(out + cut + 1, out + mantissaEnd + 1, exponentLength);
    return cut + 1 + exponentLength;
}

// "00" to "99": a table lookup writes two digits where division would write one.
constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void TwoDigits(unsigned value, char* out) {
    std::memcpy(out, &kPairs[2 * (value % 100)], 2);
}

constexpr auto kPowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t p = 1;
    for (uint64_t& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// From the bit length (1233/4096 is just above log10 2), corrected by one comparison.
size_t DigitCount(uint64_t value) {
    // OR-ing in 1 keeps __builtin_clzll off zero, whose result is undefined, and makes 0 count as
    // one digit. Example: 1000 has 10 bits, the guess is (10 * 1233) >> 12 = 3, and 1000 >=
    // kPowersOfTen[3] gives 4. 999 has the same guess and stays at 3. For the largest value the
    // guess is 19, the table's last index.
    const unsigned bits = 64u - static_cast<unsigned>(__builtin_clzll(value | 1));
    const size_t guess = (bits * 1233u) >> 12;
    return guess + ((value | 1) >= kPowersOfTen[guess] ? 1 : 0);
}

// Written from the last digit back, in place: no second copy.
size_t Digits(uint64_t value, char* out) {
    // Example 12345: n is 5, "45" goes to out[3], "23" to out[1] and the lone 1 to out[0].
    const size_t n = DigitCount(value);
    char* p = out + n;
    while (value >= 100) {
        p -= 2;
        TwoDigits(static_cast<unsigned>(value % 100), p);
        value /= 100;
    }
    if (value >= 10) {
        TwoDigits(static_cast<unsigned>(value), p - 2);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return n;
}

size_t DateTimeText(const DbTimestamp& ts, bool fraction, char* out) {
    const unsigned year = static_cast<unsigned>(ts.Year);
    // The year is written as two pairs, each taken modulo 100 by TwoDigits, so callers keep the
    // year within 0 to 9999 to get four true digits.
    TwoDigits(year / 100, out);
    TwoDigits(year % 100, out + 2);
    out[4] = '-';
    TwoDigits(ts.Month, out + 5);
    out[7] = '-';
    TwoDigits(ts.Day, out + 8);
    out[10] = 'T';
    TwoDigits(ts.Hour, out + 11);
    out[13] = ':';
    TwoDigits(ts.Minute, out + 14);
    out[16] = ':';
    TwoDigits(ts.Second, out + 17);
    // Without a fraction, or with a zero one, the text is the 19 characters up to the seconds.
    if (!fraction || ts.Fraction == 0) {
        return 19;
    }
    out[19] = '.';
    uint32_t f = ts.Fraction;
    // The nine fraction digits are written from the back, one digit and then four pairs: 5000000
    // gives "005000000".
    out[28] = static_cast<char>('0' + f % 10);
    f /= 10;
    for (int k = 26; k >= 20; k -= 2) {
        TwoDigits(f % 100, out + k);
        f /= 100;
    }
    return 29;
}

}  // namespace

size_t ValueFormat::Int64(int64_t value, char* out) {
    if (value < 0) {
        *out = '-';
        // Negating as unsigned keeps INT64_MIN in range: its magnitude, 9223372036854775808, fits
        // in uint64_t.
        return 1 + Digits(0 - static_cast<uint64_t>(value), out + 1);
    }
    return Digits(static_cast<uint64_t>(value), out);
}

size_t ValueFormat::UInt64(uint64_t value, char* out) {
    return Digits(value, out);
}

size_t ValueFormat::Double(double value, char* out) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // A non-zero length from DoubleDigits::Write is the finished text; only its 0 sends the value
    // to to_chars with 17 significant digits.
    if (const size_t n = DoubleDigits::Write(value, out); n != 0) {
        return n;
    }
    const auto r = std::to_chars(out, out + kBufferSize, value, std::chars_format::general, 17);
    return TrimFloat(out, static_cast<size_t>(r.ptr - out));
}

size_t ValueFormat::Single(float value, char* out) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // ADO prints subnormal singles with ten digits (1.401298464E-45), normal ones with eight.
    const bool subnormal = value != 0 && std::fabs(value) < std::numeric_limits<float>::min();
    // The float is widened to double for printing; the widening is exact, so the digits are those
    // of the single.
    const auto r = std::to_chars(out, out + kBufferSize, static_cast<double>(value),
                                 std::chars_format::general, subnormal ? 10 : 8);
    return TrimFloat(out, static_cast<size_t>(r.ptr - out));
}

size_t ValueFormat::Currency(CY value, char* out) {
    // CY holds ten-thousandths. Example 12500: "1" is written, then ".2500", and the trailing
    // zeros are walked back to "1.25". A zero fraction writes no point.
    const bool negative = value.int64 < 0;
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value.int64) : static_cast<uint64_t>(value.int64);
    size_t n = 0;
    if (negative) {
        out[n++] = '-';
    }
    n += UInt64(magnitude / 10000, out + n);
    const unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        out[n] = '.';
        TwoDigits(fraction / 100, out + n + 1);
        TwoDigits(fraction % 100, out + n + 3);
        size_t last = n + 4;
        // A non-zero fraction has a non-zero digit among the four, so this walk stops before the
        // '.'.
        while (out[last] == '0') {
            --last;
        }
        n = last + 1;
    }
    return n;
}

size_t ValueFormat::Boolean(VARIANT_BOOL value, char* out) {
    // Any non-zero value, not just VARIANT_TRUE, writes True.
    if (value) {
        std::memcpy(out, "True", 4);
        return 4;
    }
    std::memcpy(out, "False", 5);
    return 5;
}

size_t ValueFormat::Date(DATE value, char* out) {
    DbTimestamp ts;
    // A DATE that DateParts::FromDate cannot split has no text.
    if (!DateParts::FromDate(value, false, ts)) {
        return 0;
    }
    return DateTimeText(ts, false, out);
}

size_t ValueFormat::Timestamp(const DbTimestamp& value, char* out) {
    if (value.Year < 0 || value.Year > 9999) {
        return 0;
    }
    return DateTimeText(value, true, out);
}

size_t ValueFormat::FileTime(FileTimeTicks value, char* out) {
    DbTimestamp ts;
    if (!DateParts::FromFileTime(value, ts) || ts.Year > 9999) {
        return 0;
    }
    return DateTimeText(ts, true, out);
}

size_t ValueFormat::DbDateText(const DbDate& value, char* out) {
    if (value.Year < 0 || value.Year > 9999) {
        return 0;
    }
    const DbTimestamp ts{value.Year, value.Month, value.Day, 0, 0, 0, 0};
    // DateTimeText writes all 19 characters into the buffer; only the first 10, the date, are
    // kept.
    DateTimeText(ts, false, out);
    return 10;
}

size_t ValueFormat::DbTimeText(const DbTime& value, char* out) {
    // The fields are written as they are, without a range check.
    TwoDigits(value.Hour, out);
    out[2] = ':';
    TwoDigits(value.Minute, out + 3);
    out[5] = ':';
    TwoDigits(value.Second, out + 6);
    return 8;
}

std::string ValueFormat::Numeric(const DECIMAL& value, int scale) {
    DECIMAL d = value;
    // The scale is applied only when it is within DecimalValue's limit and Rescale succeeds;
    // otherwise the value's own digits are formatted.
    if (scale <= DecimalValue::kMaxScale) {
        DECIMAL rescaled = d;
        if (DecimalValue::Rescale(rescaled, scale)) {
            d = rescaled;
        }
    }
    return DecimalValue::Format(d, false);
}

std::string ValueFormat::Decimal(const DECIMAL& value) {
    DECIMAL d = value;
    DecimalValue::Normalize(d);
    return DecimalValue::Format(d, true);
}

size_t ValueFormat::Fixed(CellForm form, const RowStore::RecordView& record, size_t column,
                          char* out) {
    // Each form reads the cell as its own C type. Signed forms widen to int64_t and unsigned ones
    // to uint64_t, so two writers serve all eight integer forms.
    switch (form) {
        case CellForm::I1:
            return Int64(record.Get<int8_t>(column), out);
        case CellForm::I2:
            return Int64(record.Get<int16_t>(column), out);
        case CellForm::I4:
            return Int64(record.Get<int32_t>(column), out);
        case CellForm::I8:
            return Int64(record.Get<int64_t>(column), out);
        case CellForm::UI1:
            return UInt64(record.Get<uint8_t>(column), out);
        case CellForm::UI2:
            return UInt64(record.Get<uint16_t>(column), out);
        case CellForm::UI4:
            return UInt64(record.Get<uint32_t>(column), out);
        case CellForm::UI8:
            return UInt64(record.Get<uint64_t>(column), out);
        case CellForm::R4:
            return Single(record.Get<float>(column), out);
        case CellForm::R8:
            return Double(record.Get<double>(column), out);
        case CellForm::Currency:
            return Currency(record.Get<CY>(column), out);
        case CellForm::Boolean:
            return Boolean(record.Get<VARIANT_BOOL>(column), out);
        case CellForm::Date:
            return Date(record.Get<DATE>(column), out);
        case CellForm::DbTimestamp:
            return Timestamp(record.Get<DbTimestamp>(column), out);
        case CellForm::FileTime:
            return FileTime(record.Get<FileTimeTicks>(column), out);
        case CellForm::DbDate:
            return DbDateText(record.Get<DbDate>(column), out);
        case CellForm::DbTime:
            return DbTimeText(record.Get<DbTime>(column), out);
        // Forms without a fixed-size value, such as Text or Guid, give 0 here.
        default:
            return 0;
    }
}

bool ValueFormat::Cell(const FieldDef& field, const RowStore& store, RowId row, size_t column,
                       std::string& out) {
    const CellForm form = FormOf(field.Type);
    switch (form) {
        case CellForm::Decimal:
            // adNumeric writes every digit of its scale; the others only the digits they hold.
            out = field.Type == adNumeric
                      ? Numeric(store.Get<DECIMAL>(row, column), field.NumericScale)
                      : Decimal(store.Get<DECIMAL>(row, column));
            return true;
        case CellForm::Guid:
            out = TextForms::FormatGuid(store.Get<GUID>(row, column));
            return true;
        case CellForm::Binary:
            out.clear();
            TextForms::AppendHex(store.Text(row, column), out);
            return true;
        case CellForm::Chapter:
            out.clear();
            return true;
        case CellForm::Variant: {
            const VariantCell cell = store.Get<VariantCell>(row, column);
            // A string variant keeps its bytes in the store, and they are copied out as they are,
            // with no conversion.
            if (cell.Vt == VT_BSTR) {
                out.assign(store.Bytes(CellCodec::TextOf(cell)));
                return true;
            }
            VARIANT v = CellCodec::ScalarOf(cell);
            if (v.vt == VT_EMPTY) {
                out.clear();
                return true;
            }
            // ADO writes a variant as its text under the machine's locale.
            OleVariant text;
            // Under the user default locale, the same variant can give different text on different
            // machines. A failed conversion gives false, not empty text.
            if (FAILED(VariantChangeTypeEx(text.Ptr(), &v, GetUserDefaultLCID(), 0, VT_BSTR))) {
                return false;
            }
            out = Utf16ToUtf8(BstrView(text.Raw().bstrVal));
            return true;
        }
        case CellForm::Text:
            out.assign(store.Text(row, column));
            return true;
        default: {
            char buffer[kBufferSize];
            // Every remaining form is a fixed-size one; 0 from Fixed means the value has no text.
            const size_t n = Fixed(form, store.View(row), column, buffer);
            if (n == 0) {
                return false;
            }
            out.assign(buffer, n);
            return true;
        }
    }
}
