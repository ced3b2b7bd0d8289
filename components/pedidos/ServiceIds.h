#pragma once
// The order service's identity as the automation runtime knows it.

#include "com/Guid.h"

namespace order_service {

inline constexpr char16_t kProgId[] = u"Com_Nd.Pedidos";

// {82796457-16F7-4906-AAA3-5A212850767F}
inline constexpr CLSID kClsid{
    0x82796457, 0x16F7, 0x4906, {0xAA, 0xA3, 0x5A, 0x21, 0x28, 0x50, 0x76, 0x7F}};

}  // namespace order_service
