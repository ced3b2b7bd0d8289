// BSTR allocation: a 32-bit byte count, the characters, then a two-byte terminator, with
// the BSTR pointing at the first character. Code handed a BSTR may read the count just
// before it, so the layout is fixed, and every BSTR of the process comes from here.

#include "com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
constexpr size_t kTerminator = sizeof(OLECHAR);

// The largest byte count that still fits the prefix together with its terminator.
constexpr size_t kMaxBytes = std::numeric_limits<uint32_t>::max() - kPrefix - kTerminator;

char* BlockOf(BSTR bstr) {
    return reinterpret_cast<char*>(bstr) - kPrefix;
}

uint32_t ByteCount(BSTR bstr) {
    uint32_t count = 0;
    std::memcpy(&count, BlockOf(bstr), kPrefix);
    return count;
}

// A BSTR of `bytes` bytes copied from `source` (zeroed when `source` is null), terminated;
// null when `bytes` is too large or memory runs out.
BSTR AllocateBytes(const void* source, size_t bytes) {
    if (bytes > kMaxBytes) {
        return nullptr;
    }
    // Room for an odd byte count's final half character as well as the terminator.
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + kTerminator + 1));
    if (!block) {
        return nullptr;
    }
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    char* text = block + kPrefix;
    if (source) {
        std::memcpy(text, source, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    std::memset(text + bytes, 0, kTerminator + 1);
    return reinterpret_cast<BSTR>(text);
}

size_t TerminatedLength(LPCOLESTR text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (!text) {
        return nullptr;
    }
    return AllocateBytes(text, TerminatedLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return AllocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    return AllocateBytes(bytes, length);
}

BOOL SysReAllocString(BSTR* bstr, LPCOLESTR text) {
    if (!bstr) {
        return FALSE;
    }
    BSTR fresh = nullptr;
    if (text) {
        fresh = SysAllocString(text);
        if (!fresh) {
            return FALSE;
        }
    }
    // Freed only after the copy exists: `text` may point into the old string.
    SysFreeString(*bstr);
    *bstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstr) {
    if (bstr) {
        std::free(BlockOf(bstr));
    }
}

UINT SysStringLen(BSTR bstr) {
    return bstr ? ByteCount(bstr) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR bstr) {
    return bstr ? ByteCount(bstr) : 0;
}

BSTR SysAllocStringFrom(std::u16string_view text) {
    return AllocateBytes(text.data(), text.size() * sizeof(OLECHAR));
}
