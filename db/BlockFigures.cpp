/*
 * Sums the numeric cells of a block as two running totals at once: an exact count of
 * ten-thousandths and a double. Add sorts each VARIANT by its type into AddExact or AddInexact.
 * Sum returns the exact total while no value has forced the double, and the double otherwise.
 */
#include "db/BlockFigures.h"

#include "base/Text.h"
#include "com/Bstr.h"
#include "com/Variant.h"

namespace {

constexpr int64_t kCurrencyScale = 10000;

}  // namespace

void BlockFigures::AddExact(int64_t units) {
    int64_t sum = 0;
    if (exact_ && !__builtin_add_overflow(units_, units, &sum)) {
        units_ = sum;
    } else if (exact_) {
        exact_ = false;
    }
    // The double follows every exact value too, so it already holds the whole sum when exactness
    // is lost.
    inexact_ += static_cast<double>(units) / kCurrencyScale;
}

void BlockFigures::AddInexact(double value) {
    exact_ = false;
    inexact_ += value;
}

void BlockFigures::Add(const VARIANT& value) {
    int64_t units = 0;
    switch (value.vt) {
        case VT_I1:
            units = value.cVal;
            break;
        case VT_UI1:
            units = value.bVal;
            break;
        case VT_I2:
            units = value.iVal;
            break;
        case VT_UI2:
            units = value.uiVal;
            break;
        case VT_I4:
            units = value.lVal;
            break;
        case VT_INT:
            units = value.intVal;
            break;
        case VT_UI4:
            units = value.ulVal;
            break;
        case VT_UINT:
            units = value.uintVal;
            break;
        case VT_I8:
            // The value is scaled to ten-thousandths; a whole number beyond about 9.2e14 overflows
            // here and goes to the double.
            if (__builtin_mul_overflow(value.llVal, kCurrencyScale, &units)) {
                ++count_;
                AddInexact(static_cast<double>(value.llVal));
                return;
            }
            ++count_;
            AddExact(units);
            return;
        case VT_UI8:
            ++count_;
            AddInexact(static_cast<double>(value.ullVal));
            return;
        case VT_CY:
            ++count_;
            currency_ = true;
            AddExact(value.cyVal.int64);
            return;
        case VT_R4:
            ++count_;
            AddInexact(value.fltVal);
            return;
        case VT_R8:
            ++count_;
            AddInexact(value.dblVal);
            return;
        case VT_DECIMAL: {
            OleVariant number;
            // A decimal that will not convert to a double is not counted.
            if (SUCCEEDED(VariantChangeType(number.Ptr(), &value, 0, VT_R8))) {
                ++count_;
                AddInexact(number.Raw().dblVal);
            }
            return;
        }
        default:
            return;
    }
    // Only the 32-bit and smaller types reach this line, and times 10000 they cannot overflow: 3
    // becomes 30000.
    ++count_;
    AddExact(units * kCurrencyScale);
}

OleVariant BlockFigures::Sum() const {
    if (!exact_) {
        return OleVariant::FromR8(inexact_);
    }
    OleVariant sum;
    VARIANT* raw = sum.Ptr();
    if (currency_) {
        raw->vt = VT_CY;
        raw->cyVal.int64 = units_;
    } else {
        raw->vt = VT_I8;
        // Without currency, every exact value was a multiple of 10000, so this division loses
        // nothing.
        raw->llVal = units_ / kCurrencyScale;
    }
    return sum;
}

std::string BlockFigures::SumText() const {
    const OleVariant sum = Sum();
    OleVariant text;
    // A failed conversion gives an empty text.
    if (FAILED(VariantChangeTypeEx(text.Ptr(), sum.Ptr(), LOCALE_USER_DEFAULT, 0, VT_BSTR))) {
        return {};
    }
    return Utf16ToAnsi(BstrView(text.Raw().bstrVal));
}
