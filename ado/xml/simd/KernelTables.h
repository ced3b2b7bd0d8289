#pragma once
// The tables of each instruction set, for Simd.cpp alone.

#include "ado/xml/simd/SimdKernels.h"

extern const SimdKernels kPortableKernels;
#ifdef __x86_64__
extern const SimdKernels kSse2Kernels;
extern const SimdKernels kAvx2Kernels;
#endif
