/*
 * Out-of-line calls into the active table's kernels, used by FirstLook.h's inline wrappers
 * whenever they do not run the SSE2 code themselves.
 */
#include "ado/xml/simd/FirstLook.h"

namespace firstlook {

size_t FindQuoteOrAmpersandPast(const char* text, size_t pos, size_t n, char quote) {
    return Simd::Active().FindQuoteOrAmpersand(text, pos, n, quote);
}

char* CopyToAmpersandPast(const char* text, size_t& i, size_t n, char* out) {
    return Simd::Active().CopyToAmpersand(text, i, n, out);
}

bool TimestampShapePast(const char* text) {
    return Simd::Active().TimestampShape(text);
}

}  // namespace firstlook
