#pragma once
// On these machines every new page of memory costs microseconds, so a large buffer that is
// about to be filled asks the kernel for transparent huge pages: one fault per 2 MiB instead
// of one per 4 KiB. Where the system does not allow it (or the buffer is small) nothing
// changes.

#include <cstddef>

// Advises huge pages for the whole 2 MiB-aligned part of [data, data + size); call it before
// the memory is first written.
void AdviseHugePages(void* data, size_t size);
