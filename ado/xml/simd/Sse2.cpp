// The SSE2 table (x86-64 only).

#ifdef __x86_64__

#include "ado/xml/simd/Sse2.h"

#include "ado/xml/simd/KernelTables.h"

// Each entry is the sse2 namespace's inline kernel; taking its address here gives the table an
// out-of-line copy to call.
const SimdKernels kSse2Kernels{
    .Level = SimdLevel::Sse2,
    .Name = "sse2",
    .SkipPlainBytes = &sse2::SkipPlainBytes,
    .CountLineBreaks = &sse2::CountLineBreaks,
    .FindQuoteOrAmpersand = &sse2::FindQuoteOrAmpersand,
    .CopyToAmpersand = &sse2::CopyToAmpersand,
    .CopyUnescaped = &sse2::CopyUnescaped,
    .TimestampShape = &sse2::TimestampShape,
};

#endif
