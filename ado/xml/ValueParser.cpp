/*
 * Reads cell text from the format back into native values. Each Parse function first tries the
 * spelling ADO writes, with a short hand-written loop. Anything else goes to a general reader,
 * from_chars or DecimalValue, after blanks and a leading '+' are trimmed. StorerFor maps each
 * CellForm to a storer of the CellStorer shape, and Store and StoreAs call it. A storer either
 * puts the value into RecordCells, or leaves a description of the expected text in `why` and
 * returns false.
 */
#include "ado/xml/ValueParser.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ado/model/DateParts.h"
#include "ado/model/DecimalValue.h"
#include "ado/model/FieldRules.h"
#include "ado/model/TextForms.h"
#include "ado/xml/simd/FirstLook.h"
#include "base/Calendar.h"
#include "base/TextScan.h"

namespace {

// Only spaces and tabs count as blanks here; a line break around a number makes it unreadable.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Only `a` is folded to lower case, so `b` must already be lower-case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// Exactly `count` digits are read and pos ends after them; a short or non-digit field fails.
bool ReadDigits(std::string_view text, size_t& pos, int count, int& out) {
    out = 0;
    for (int k = 0; k < count; ++k, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
            return false;
        }
        out = out * 10 + (text[pos] - '0');
    }
    return true;
}

// What an integer column takes, out of line: it is said only for a bad value.
template <class T>
[[gnu::cold, gnu::noinline]] void SayIntegerRange(std::string& why) {
    if constexpr (std::is_signed_v<T>) {
        // std::to_string promotes int8_t to int, so -128 is written as a number, not as a
        // character.
        why = "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
              std::to_string(std::numeric_limits<T>::max());
    } else {
        why = "an integer from 0 to " + std::to_string(std::numeric_limits<T>::max());
    }
}

template <class T>
bool ParseInRange(std::string_view text, T& out, std::string& why) {
    if constexpr (std::is_signed_v<T>) {
        // Signed types are read as int64_t and narrowed only after the range check: "200" for
        // int8_t fails with "an integer from -128 to 127".
        int64_t v;
        if (!ValueParser::ParseInt64(text, v) || v < std::numeric_limits<T>::min() ||
            v > std::numeric_limits<T>::max()) {
            SayIntegerRange<T>(why);
            return false;
        }
        out = static_cast<T>(v);
    } else {
        uint64_t v;
        if (!ValueParser::ParseUInt64(text, v) || v > std::numeric_limits<T>::max()) {
            SayIntegerRange<T>(why);
            return false;
        }
        out = static_cast<T>(v);
    }
    return true;
}

// The storers StorerFor gives, each of ValueParser::CellStorer's shape.

template <class T>
bool StoreInteger(const FieldDef&, std::string_view text, RowStore::RecordCells& cells,
                  size_t column, std::string& why) {
    T v;
    if (!ParseInRange(text, v, why)) {
        return false;
    }
    cells.Put(column, v);
    return true;
}

bool StoreDecimal(const FieldDef& field, std::string_view text, RowStore::RecordCells& cells,
                  size_t column, std::string& why) {
    DECIMAL d;
    if (!DecimalValue::Parse(TrimBlanks(text), d)) {
        why = "a decimal number of at most 29 digits";
        return false;
    }
    // Only varnumeric has a byte limit; decimal and numeric take any value DecimalValue::Parse
    // gives.
    if (field.Type == adVarNumeric) {
        DecimalValue::Normalize(d);
        // A varnumeric of n bytes keeps its magnitude in the n - 3 bytes after precision,
        // scale and sign.
        const size_t bytes = field.MaxLength > 3 ? field.MaxLength - 3 : 0;
        bool fits = true;
        // Example: MaxLength 7 leaves 4 bytes, so Hi32 must be 0 and Lo64 below 2^32. bytes == 8
        // is tested apart because a shift by 64 is undefined. MaxLength of 3 or less leaves 0
        // bytes, where only zero fits.
        if (bytes <= 8) {
            fits = d.Hi32 == 0 && (bytes == 8 || d.Lo64 < (uint64_t{1} << (8 * bytes)));
        } else if (bytes < 12) {
            fits = d.Hi32 < (uint32_t{1} << (8 * (bytes - 8)));
        }
        if (!fits) {
            why = "a number whose digits fit in " + std::to_string(field.MaxLength) + " bytes";
            return false;
        }
    }
    cells.Put(column, d);
    return true;
}

}  // namespace

namespace {

// A number's text without the blanks around it and a leading '+', which the reader allows.
std::string_view WithoutBlanksAndPlus(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Whether all of `text` is one number; `out` is set only then.
template <class T>
bool FromWholeText(std::string_view text, T& out) {
    T v;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars takes no '+' and no leading blanks, which is why callers strip them. Text left
    // after the number, an empty text or a value out of the type's range all fail.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return false;
    }
    out = v;
    return true;
}

// Any other spelling of an integer: blanks around it, a '+', or more digits.
[[gnu::noinline]] bool ParseSpelledInt64(std::string_view text, int64_t& out) {
    return FromWholeText(WithoutBlanksAndPlus(text), out);
}

}  // namespace

// Example "-42": sign is 1, the loop gives 42, and out is -42. Eighteen digits stay below 10^18,
// which int64_t holds, so the loop cannot overflow. Nineteen digits, a '+' or blanks go to the
// general reading.
bool ValueParser::ParseInt64(std::string_view text, int64_t& out) {
    // Up to 18 plain digits, the usual spelling, need no general conversion.
    const size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() > sign && text.size() - sign <= 18) {
        int64_t v = 0;
        size_t k = sign;
        for (; k < text.size(); ++k) {
            // Unsigned subtraction turns bytes below '0' into large values, so one comparison
            // rejects every non-digit.
            const unsigned digit = static_cast<unsigned char>(text[k]) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            v = v * 10 + static_cast<int64_t>(digit);
        }
        if (k == text.size()) {
            out = sign ? -v : v;
            return true;
        }
    }
    // Also reached for an empty text or a lone "-", which FromWholeText then refuses.
    return ParseSpelledInt64(text, out);
}

bool ValueParser::ParseUInt64(std::string_view text, uint64_t& out) {
    text = WithoutBlanksAndPlus(text);
    // from_chars for an unsigned type refuses any '-', so the sign is handled here: "-" and "-5"
    // fail, while "-0" and "-000" give 0.
    if (!text.empty() && text.front() == '-') {
        // "-0" is zero; any other negative is out of range.
        if (text.find_first_not_of('0', 1) != std::string_view::npos || text.size() < 2) {
            return false;
        }
        out = 0;
        return true;
    }
    return FromWholeText(text, out);
}

bool ValueParser::ParseDouble(std::string_view text, double& out) {
    double v;
    // from_chars also reads "inf" and "nan"; isfinite refuses them.
    if (!FromWholeText(WithoutBlanksAndPlus(text), v) || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

bool ValueParser::ParseSingle(std::string_view text, float& out) {
    text = WithoutBlanksAndPlus(text);
    float v;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
        return false;
    }
    // An out-of-range float is read again as a double. A magnitude above the largest float fails,
    // and a tiny one narrows to a subnormal or zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow to a subnormal or zero is a value; overflow is not.
        double d;
        if (!ParseDouble(text, d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            return false;
        }
        v = static_cast<float>(d);
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

bool ValueParser::ParseBoolean(std::string_view text, VARIANT_BOOL& out) {
    // The words as ADO writes them first.
    if (text == "True") {
        out = VARIANT_TRUE;
        return true;
    }
    if (text == "False") {
        out = VARIANT_FALSE;
        return true;
    }
    text = TrimBlanks(text);
    // After trimming, the words match in any case, and both "1" and "-1" read as true.
    if (EqualsNoCase(text, "true") || text == "1" || text == "-1") {
        out = VARIANT_TRUE;
        return true;
    }
    if (EqualsNoCase(text, "false") || text == "0") {
        out = VARIANT_FALSE;
        return true;
    }
    return false;
}

namespace {

// The form ADO writes, "-123.4567": a sign, up to fourteen whole digits and up to four
// decimals, read straight into ten-thousandths (fourteen digits cannot overflow). Anything
// else goes the decimal way, which also rounds and checks the range.
bool ParsePlainCurrency(std::string_view text, CY& out) {
    // Example "-123.45": value is 12345 with 2 decimals, scaled by ten twice to 1234500, and
    // stored as -1234500 ten-thousandths. At most fourteen whole and four decimal digits keep
    // value below 10^18, so the loop and the negation cannot overflow.
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative ? 1 : 0;
    const size_t wholeBegin = i;
    uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[i++] - '0');
    }
    const size_t wholeDigits = i - wholeBegin;
    if (wholeDigits == 0 || wholeDigits > 14) {
        return false;
    }
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A fifth decimal stops this loop and then fails the end check, so the text goes the
        // decimal way.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && decimals < 4) {
            value = value * 10 + static_cast<uint64_t>(text[i++] - '0');
            ++decimals;
        }
        // "12." is refused here, and ".5" already failed the whole-digit check; both go on to
        // ParseSpelledCurrency.
        if (decimals == 0) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    for (; decimals < 4; ++decimals) {
        value *= 10;
    }
    out.int64 = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

// Any other spelling of an amount, read as a decimal and rounded to four places.
[[gnu::noinline]] bool ParseSpelledCurrency(std::string_view text, CY& out) {
    DECIMAL d;
    // Hi32 must be zero for the ten-thousandths to fit in 64 bits.
    if (!DecimalValue::Parse(TrimBlanks(text), d) || !DecimalValue::Rescale(d, 4) || d.Hi32 != 0) {
        return false;
    }
    const bool negative = d.sign & DECIMAL_NEG;
    // A negative amount may reach 2^63, since 0 - 2^63 as uint64_t converts to INT64_MIN.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (d.Lo64 > limit) {
        return false;
    }
    out.int64 = negative ? static_cast<int64_t>(0 - d.Lo64) : static_cast<int64_t>(d.Lo64);
    return true;
}

}  // namespace

bool ValueParser::ParseCurrency(std::string_view text, CY& out) {
    // The plain form is tried first, so only its refusal costs a decimal parse.
    return ParsePlainCurrency(text, out) || ParseSpelledCurrency(text, out);
}

namespace {

// "yyyy-mm-ddThh:mm:ss", the form ADO writes for whole seconds, read at fixed places.
bool ParsePlainTimestamp(std::string_view text, DbTimestamp& out) {
    // Only a 19-character text with ':' at 16 goes on; firstlook::TimestampShape then decides the
    // rest of the layout before any digit is read.
    if (text.size() != 19 || text[16] != ':') {
        return false;
    }
    if (!firstlook::TimestampShape(firstlook::Wide(), text.data())) {
        return false;
    }
    // Two digits at offset k, read without checks: the shape test above comes first.
    auto two = [&](int k) {
        return static_cast<uint16_t>((text[k] - '0') * 10 + (text[k + 1] - '0'));
    };
    // Year 0 is refused here; DateParts::IsValid checks the rest of the calendar and clock.
    const int year = two(0) * 100 + two(2);
    out = DbTimestamp{static_cast<int16_t>(year), two(5), two(8), two(11), two(14), two(17), 0};
    return year >= 1 && DateParts::IsValid(out);
}

}  // namespace

bool ValueParser::ParseTimestamp(std::string_view text, DbTimestamp& out) {
    if (text.size() == 19 && text[10] == 'T') {
        // Either it is that form, or nothing the general reading below accepts.
        DbTimestamp ts;
        if (!ParsePlainTimestamp(text, ts)) {
            return false;
        }
        out = ts;
        return true;
    }
    // The general layout is a date, then optionally 'T' or a space and hh:mm:ss, then optionally
    // '.' and at least one fraction digit.
    size_t pos = 0;
    int year, month, day, hour = 0, minute = 0, second = 0;
    uint32_t fraction = 0;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') ||
        !ReadDigits(text, pos, 2, month) || !Expect(text, pos, '-') ||
        !ReadDigits(text, pos, 2, day)) {
        return false;
    }
    if (pos < text.size()) {
        if (!(Expect(text, pos, 'T') || Expect(text, pos, ' ')) ||
            !ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') ||
            !ReadDigits(text, pos, 2, minute) || !Expect(text, pos, ':') ||
            !ReadDigits(text, pos, 2, second)) {
            return false;
        }
        if (Expect(text, pos, '.')) {
            int digits = 0;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                // Digits past the ninth are passed over but dropped, and fewer are padded: ".5"
                // becomes 500000000, and ".1234567891" keeps 123456789.
                if (digits < 9) {
                    fraction = fraction * 10 + static_cast<uint32_t>(text[pos] - '0');
                }
                ++digits;
                ++pos;
            }
            if (digits == 0) {
                return false;
            }
            for (int k = digits; k < 9; ++k) {
                fraction *= 10;
            }
        }
    }
    // Anything after the last field refuses the text, as does year 0.
    if (pos != text.size() || year < 1) {
        return false;
    }
    const DbTimestamp ts{static_cast<int16_t>(year),
                         static_cast<uint16_t>(month),
                         static_cast<uint16_t>(day),
                         static_cast<uint16_t>(hour),
                         static_cast<uint16_t>(minute),
                         static_cast<uint16_t>(second),
                         fraction};
    if (!DateParts::IsValid(ts)) {
        return false;
    }
    out = ts;
    return true;
}

bool ValueParser::ParseDate(std::string_view text, DbDate& out) {
    size_t pos = 0;
    int year, month, day;
    // Only the date layout, with no time part; IsValidDay checks the month and day for the year.
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') ||
        !ReadDigits(text, pos, 2, month) || !Expect(text, pos, '-') ||
        !ReadDigits(text, pos, 2, day) || pos != text.size() || year < 1 ||
        !IsValidDay(year, month, day)) {
        return false;
    }
    out = DbDate{static_cast<int16_t>(year), static_cast<uint16_t>(month),
                 static_cast<uint16_t>(day)};
    return true;
}

bool ValueParser::ParseTime(std::string_view text, DbTime& out) {
    size_t pos = 0;
    int hour, minute, second;
    // Hours, minutes and seconds are range-checked here, and no fraction is accepted.
    if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') ||
        !ReadDigits(text, pos, 2, minute) || !Expect(text, pos, ':') ||
        !ReadDigits(text, pos, 2, second) || pos != text.size() || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    out = DbTime{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                 static_cast<uint16_t>(second)};
    return true;
}

namespace {

// A cell one of the format's readers parses and that is put as it is; `Expected` says what
// the text should have been.
template <class T, bool (*Parse)(std::string_view, T&), const char* Expected>
bool StoreParsed(const FieldDef&, std::string_view text, RowStore::RecordCells& cells,
                 size_t column, std::string& why) {
    T value;
    if (!Parse(text, value)) {
        why = Expected;
        return false;
    }
    cells.Put(column, value);
    return true;
}

// adDate, adDBTimeStamp and adFileTime share the written form; each then keeps its own range.
bool StoreDateTime(const FieldDef& field, std::string_view text, RowStore::RecordCells& cells,
                   size_t column, std::string& why) {
    DbTimestamp ts;
    if (!ValueParser::ParseTimestamp(text, ts)) {
        why = "a date and time written yyyy-mm-ddThh:mm:ss";
        return false;
    }
    // adDBTimeStamp keeps the parsed fields, fraction included; adDate and file times are
    // converted and checked against their own ranges.
    if (field.Type == adDBTimeStamp) {
        cells.Put(column, ts);
    } else if (field.Type == adDate) {
        DATE d;
        // ParseTimestamp checked the calendar.
        if (!DateParts::ValidToDate(ts, d)) {
            why = "a date from 0100-01-01 to 9999-12-31";
            return false;
        }
        cells.Put(column, d);
    } else {
        // Every other field type takes this branch and is stored as file-time ticks.
        FileTimeTicks ticks;
        if (!DateParts::ToFileTime(ts, ticks)) {
            why = "a date from 1601-01-01";
            return false;
        }
        cells.Put(column, ticks);
    }
    return true;
}

// ADO reads the hex pairs up to the first character that is not one.
bool StoreBinary(const FieldDef&, std::string_view text, RowStore::RecordCells& cells,
                 size_t column, std::string&) {
    std::string bytes;
    // `bytes` holds what the leading hex pairs give. An empty text, or one starting with a non-hex
    // character, ends up null, and this storer never fails.
    TextForms::ParseHexPrefix(text, bytes);
    if (bytes.empty()) {
        // The format writes zero-length binary as a null; read it back as one.
        cells.SetNull(column);
    } else {
        cells.PutText(column, bytes);
    }
    return true;
}

// A variant column read from a file holds its text as a string subtype.
bool StoreVariantText(const FieldDef&, std::string_view text, RowStore::RecordCells& cells,
                      size_t column, std::string&) {
    VariantCell cell{};
    cell.Vt = VT_BSTR;
    // The text is copied into the record's byte store, and the returned TextRef is copied bytewise
    // into the payload. ValueFormat::Cell writes such a VT_BSTR cell back out as its stored bytes.
    const TextRef ref = cells.StoreBytes(text);
    std::memcpy(&cell.Payload, &ref, sizeof ref);
    cells.Put(column, cell);
    return true;
}

}  // namespace

bool ValueParser::Store(const FieldDef& field, std::string_view text, RowStore::RecordCells& cells,
                        size_t column, std::string& why) {
    // StorerFor runs again on each call here.
    return StoreAs(FormOf(field.Type), field, text, cells, column, why);
}

namespace {

// These are char arrays with linkage, not literals, because StoreParsed takes its message as a
// template argument.
constexpr char kExpectedSingle[] = "a finite single-precision number";
constexpr char kExpectedDouble[] = "a finite number";
constexpr char kExpectedCurrency[] =
    "a currency amount from -922337203685477.5808 to 922337203685477.5807";
constexpr char kExpectedBoolean[] = "True or False";
constexpr char kExpectedDate[] = "a date written yyyy-mm-dd";
constexpr char kExpectedTime[] = "a time written hh:mm:ss";
constexpr char kExpectedGuid[] = "a GUID in braces";

// A chapter column holds child rows, so any attribute text for it is refused.
bool StoreChapterCell(const FieldDef&, std::string_view, RowStore::RecordCells&, size_t,
                      std::string& why) {
    why = "child rows, not an attribute";
    return false;
}

bool StoreTextCell(const FieldDef&, std::string_view text, RowStore::RecordCells& cells,
                   size_t column, std::string&) {
    // Text is stored as given, with no trimming and no length check here.
    cells.PutText(column, text);
    return true;
}

}  // namespace

// Text breaks out of the switch to the StoreTextCell return below, which also serves any value not
// listed.
ValueParser::CellStorer ValueParser::StorerFor(CellForm form) {
    switch (form) {
        case CellForm::I1:
            return &StoreInteger<int8_t>;
        case CellForm::I2:
            return &StoreInteger<int16_t>;
        case CellForm::I4:
            return &StoreInteger<int32_t>;
        case CellForm::I8:
            return &StoreInteger<int64_t>;
        case CellForm::UI1:
            return &StoreInteger<uint8_t>;
        case CellForm::UI2:
            return &StoreInteger<uint16_t>;
        case CellForm::UI4:
            return &StoreInteger<uint32_t>;
        case CellForm::UI8:
            return &StoreInteger<uint64_t>;
        case CellForm::R4:
            return &StoreParsed<float, &ValueParser::ParseSingle, kExpectedSingle>;
        case CellForm::R8:
            return &StoreParsed<double, &ValueParser::ParseDouble, kExpectedDouble>;
        case CellForm::Currency:
            return &StoreParsed<CY, &ValueParser::ParseCurrency, kExpectedCurrency>;
        case CellForm::Boolean:
            return &StoreParsed<VARIANT_BOOL, &ValueParser::ParseBoolean, kExpectedBoolean>;
        case CellForm::Decimal:
            return &StoreDecimal;
        case CellForm::Date:
        case CellForm::DbTimestamp:
        case CellForm::FileTime:
            return &StoreDateTime;
        case CellForm::DbDate:
            return &StoreParsed<DbDate, &ValueParser::ParseDate, kExpectedDate>;
        case CellForm::DbTime:
            return &StoreParsed<DbTime, &ValueParser::ParseTime, kExpectedTime>;
        case CellForm::Guid:
            return &StoreParsed<GUID, &TextForms::ParseGuid, kExpectedGuid>;
        case CellForm::Binary:
            return &StoreBinary;
        case CellForm::Variant:
            return &StoreVariantText;
        case CellForm::Chapter:
            return &StoreChapterCell;
        case CellForm::Text:
            break;
    }
    return &StoreTextCell;
}

bool ValueParser::StoreAs(CellForm form, const FieldDef& field, std::string_view text,
                          RowStore::RecordCells& cells, size_t column, std::string& why) {
    // Calls through the function pointer StorerFor returns for `form`, which need not be the
    // field's own form.
    return StorerFor(form)(field, text, cells, column, why);
}
