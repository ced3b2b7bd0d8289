/*
 * Maps the platform's integer and character types onto fixed-width ones; OLECHAR is char16_t, so
 * strings are UTF-16. HRESULT is a signed 32-bit value whose sign bit marks failure, which
 * SUCCEEDED and FAILED test. Each error constant is written in its unsigned hexadecimal form and
 * turned into a negative HRESULT through MakeHResult.
 */
#pragma once
// The automation runtime's basic types, named as the platform names them so that code
// written against this runtime reads like code written for the platform.

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A length-prefixed UTF-16 string from SysAllocString; a null BSTR is the empty string.
using BSTR = OLECHAR*;

// VARIANT_TRUE is -1 (all bits set), unlike BOOL's TRUE of 1, so a VARIANT_BOOL must be compared
// with VARIANT_TRUE, never with TRUE.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Currency: a 64-bit integer scaled by 10,000.
struct CY {
    // The stored integer is the value times 10,000: 1.5 is held as 15000.
    LONGLONG int64;
};

// A 96-bit unsigned integer with a power-of-ten scale (0..28) and a sign (0 or DECIMAL_NEG).
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    // The magnitude is Hi32 × 2^64 + Lo64, divided by 10^scale: Hi32 = 0, Lo64 = 12345 and scale 2
    // give 123.45, negated when sign is DECIMAL_NEG.
    ULONG Hi32;
    ULONGLONG Lo64;
};
inline constexpr BYTE DECIMAL_NEG = 0x80;

// S_FALSE (1) also counts as success; a caller that needs S_OK exactly must compare with it.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
// Keeps the low 16 bits: E_ACCESSDENIED, 0x80070005, gives 5.
constexpr SCODE HRESULT_CODE(HRESULT hr) {
    return hr & 0xFFFF;
}
// The right shift of a negative HRESULT fills with sign bits, and the 13-bit mask removes them:
// 0x80070005 gives facility 7.
constexpr SCODE HRESULT_FACILITY(HRESULT hr) {
    return (hr >> 16) & 0x1FFF;
}

// Carries the 32-bit pattern over unchanged, so every constant below, all with the top bit set,
// comes out negative and FAILED.
constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT HRESULT_MOD_NOT_FOUND = MakeHResult(0x8007007E);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000F);
inline constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHResult(0x80040151);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHResult(0x80080005);
