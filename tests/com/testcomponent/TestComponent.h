#pragma once
// The classes of the test component library (libpedidos_testcomponent.so), shared by the
// library and the tests that load it.

#include "com/Guid.h"

// An automation object: `Name` reads "TestComponent", `Twice(n)` answers 2 * n.
inline constexpr CLSID CLSID_TestDispatch{
    0x5A1E0C01, 0x7B2D, 0x4C3E, {0x9F, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x01}};
// An object that offers IUnknown only.
inline constexpr CLSID CLSID_TestPlainUnknown{
    0x5A1E0C02, 0x7B2D, 0x4C3E, {0x9F, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x02}};
// A class the library does not serve (it answers CLASS_E_CLASSNOTAVAILABLE).
inline constexpr CLSID CLSID_TestNotServed{
    0x5A1E0C03, 0x7B2D, 0x4C3E, {0x9F, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x03}};

inline constexpr const char16_t* kTestDispatchProgId = u"Pedidos.TestDispatch";
inline constexpr const char16_t* kTestPlainUnknownProgId = u"Pedidos.TestPlainUnknown";
