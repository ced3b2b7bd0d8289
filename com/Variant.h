#pragma once
// VARIANT: the automation value, its lifetime and the standard conversions. Every boundary
// function returns an HRESULT and leaves its output untouched when it fails.

#include "com/Types.h"
#include "com/Unknown.h"

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        DECIMAL decVal;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        DECIMAL* pdecVal;
        VARIANT* pvarVal;
        void* byref;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType(Ex) and the Var*From* functions.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;
inline constexpr USHORT VARIANT_USE_NLS = 0x80;

// Flags of the Var*From* functions. The locale's own truth-value words; a date as its time
// or its day alone.
inline constexpr ULONG VAR_TIMEVALUEONLY = 0x01;
inline constexpr ULONG VAR_DATEVALUEONLY = 0x02;
inline constexpr ULONG VAR_LOCALBOOL = 0x10;
// VarBstrFromBool's "On"/"Off" and "Yes"/"No" words. VariantChangeType(Ex) accepts these
// and does not pass them on: a Boolean still becomes "-1" / "0" there.
inline constexpr ULONG VAR_BOOLONOFF = 0x0400;
inline constexpr ULONG VAR_BOOLYESNO = 0x0800;
// Accepted and without effect: the locale data is built in, so there are no user overrides.
inline constexpr ULONG LOCALE_NOUSEROVERRIDE = 0x80000000;

// Lifetime. VariantClear releases what the variant owns (a BSTR, an interface) and leaves
// it VT_EMPTY; by-reference variants own nothing. E_INVALIDARG for null pointers,
// DISP_E_BADVARTYPE (variant untouched) for a type this runtime does not hold: arrays,
// VT_VARIANT not by reference, VT_EMPTY or VT_NULL by reference, unknown numbers.
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then makes it a deep copy of `src` (a new BSTR, an added reference).
// The copy is made first, so `src` may live inside what `dest` owns and a failure
// (E_OUTOFMEMORY, DISP_E_BADVARTYPE) leaves `dest` as it was.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference source is copied as the value it points to; `dest`
// may be `src`. E_INVALIDARG for a null reference or a VT_VARIANT reference to another
// reference.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);

// Converts `src` to `vt` into `dest` (which may be `src`). DISP_E_TYPEMISMATCH when the
// value cannot be read as that type, DISP_E_OVERFLOW when it does not fit, DISP_E_BADVARTYPE
// for an unknown type. `dest` is unchanged on failure.
// A by-reference source converts as its value; an object (VT_DISPATCH) as its default
// member's value, unless VARIANT_NOVALUEPROP. Null converts only to VT_NULL. Text is read
// and written by `lcid` (VariantChangeType: LOCALE_USER_DEFAULT); VARIANT_ALPHABOOL and
// VARIANT_LOCALBOOL make Booleans words, VARIANT_LOCALBOOL also reads the locale's words.
// E_INVALIDARG for null pointers, DISP_E_UNKNOWNLCID for text in a locale without data.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// Text to a value, by the locale's separators, currency symbol and boolean words.
HRESULT VarI4FromStr(const OLECHAR* str, LCID lcid, ULONG flags, LONG* out);
HRESULT VarI2FromStr(const OLECHAR* str, LCID lcid, ULONG flags, SHORT* out);
HRESULT VarI8FromStr(const OLECHAR* str, LCID lcid, ULONG flags, LONGLONG* out);
HRESULT VarUI1FromStr(const OLECHAR* str, LCID lcid, ULONG flags, BYTE* out);
HRESULT VarR8FromStr(const OLECHAR* str, LCID lcid, ULONG flags, double* out);
HRESULT VarCyFromStr(const OLECHAR* str, LCID lcid, ULONG flags, CY* out);
HRESULT VarDecFromStr(const OLECHAR* str, LCID lcid, ULONG flags, DECIMAL* out);
HRESULT VarDateFromStr(const OLECHAR* str, LCID lcid, ULONG flags, DATE* out);
HRESULT VarBoolFromStr(const OLECHAR* str, LCID lcid, ULONG flags, VARIANT_BOOL* out);
HRESULT VarI1FromStr(const OLECHAR* str, LCID lcid, ULONG flags, char* out);
HRESULT VarUI2FromStr(const OLECHAR* str, LCID lcid, ULONG flags, USHORT* out);
HRESULT VarUI4FromStr(const OLECHAR* str, LCID lcid, ULONG flags, ULONG* out);
HRESULT VarUI8FromStr(const OLECHAR* str, LCID lcid, ULONG flags, ULONGLONG* out);
HRESULT VarR4FromStr(const OLECHAR* str, LCID lcid, ULONG flags, float* out);
// The rules the Var*FromStr functions share: a null `str` reads as empty text
// (DISP_E_TYPEMISMATCH); E_INVALIDARG for a null `out`; DISP_E_UNKNOWNLCID for a locale
// without data; DISP_E_TYPEMISMATCH for text that is not a value of the type;
// DISP_E_OVERFLOW for a value out of its range. Integers round half to even before the
// range check; "&H" / "&O" numbers are two's complement at the target's width (32 bits for
// the other types when the pattern fits them, else 64).

// A value to text, by the locale's decimal separator and date layout; the text is a new
// BSTR in *out. Reals print 15 (a float 7) significant digits, in exponent form from 1E+15
// (1E+7) and below 1E-04; currency and decimals print every digit they hold, without
// trailing zeros. E_INVALIDARG for a null `out`, DISP_E_UNKNOWNLCID for a locale without
// data, DISP_E_OVERFLOW for a date outside the years 100 to 9999, E_OUTOFMEMORY.
HRESULT VarBstrFromR8(double value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromR4(float value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromDec(const DECIMAL* value, LCID lcid, ULONG flags, BSTR* out);
// The short date, then the time; the date alone when the time is midnight, the time alone
// on day 0 (30 December 1899). VAR_TIMEVALUEONLY / VAR_DATEVALUEONLY keep one part.
HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);
// "True"/"False" (VAR_BOOLONOFF, VAR_BOOLYESNO: "On"/"Off", "Yes"/"No"), in English unless
// VAR_LOCALBOOL asks for the locale's words. Any non-zero value is true.
HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out);

// A calendar time, as the platform splits a DATE.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// A DATE counts days from 30 December 1899, the fraction being the time of day; before
// that day the fraction still counts forward from midnight (-1.5 is 29 December 1899,
// noon). Both give FALSE, leaving the output untouched, for dates outside the years 100
// to 9999 or an invalid calendar time. The time is rounded to the second.
INT VariantTimeToSystemTime(DATE value, SYSTEMTIME* out);
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out);

// The automation negation: Boolean and integers bitwise in their own width, empty to
// VT_I2 -1, null stays null, other numbers and numeric text rounded to VT_I4 first.
// `result` is an out-parameter, overwritten without being cleared (unless it is `in`).
// E_INVALIDARG for null pointers; DISP_E_TYPEMISMATCH for errors, objects and text that
// is neither a number nor "True"/"False"; DISP_E_OVERFLOW beyond 32 bits. The text is
// read in the user's default locale.
HRESULT VarNot(const VARIANT* in, VARIANT* result);

// The user default locale follows the process locale (LC_ALL, LC_NUMERIC, LANG), falling
// back to en-US (0x0409).
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
