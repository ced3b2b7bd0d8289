// Feeds arbitrary bytes to the recordset XML reader and to the cutting of data sections
// into runs. Reading rows straight from the text must agree with the XML parser reading the
// whole document: both load or both refuse, and what loads saves to the same bytes. Reading
// with the data section cut into runs for several threads (two to eight, by the input's size)
// and taking the input in as it is read, in windows just larger than the document's head
// (tried here on every input), must give exactly what one thread gives from the whole text,
// the error included. Whatever
// loads must save, load again, and save to the same bytes: the writer's output is a fixed
// point of load-and-save. Every table of vector kernels the processor can run must find in
// the input what the portable one finds (the loads use the table PEDIDOS_SIMD forces, so CI
// runs this once for each).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ado/xml/DataChunks.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "ado/xml/simd/Simd.h"

namespace {

// The kernels whose answer is exact (the check's skip may stop early, by design) agree with
// the portable ones from a few starts.
void CompareKernels(std::string_view bytes) {
    const SimdKernels& portable = *Simd::Find(SimdLevel::Portable);
    const size_t n = bytes.size();
    const char* text = bytes.data();
    for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        const SimdKernels* kernels = Simd::Find(level);
        if (!kernels) {
            continue;
        }
        if (kernels->CountLineBreaks(text, n) != portable.CountLineBreaks(text, n)) {
            __builtin_trap();
        }
        for (size_t from = 0; from < n; from += 1 + from / 2) {
            if (kernels->FindQuoteOrAmpersand(text, from, n, '\'') !=
                portable.FindQuoteOrAmpersand(text, from, n, '\'')) {
                __builtin_trap();
            }
            std::string a(n + 32, '\0');
            std::string b(n + 32, '\0');
            size_t i = from;
            size_t j = from;
            const char* ea = kernels->CopyToAmpersand(text, i, n, a.data() + from);
            const char* eb = portable.CopyToAmpersand(text, j, n, b.data() + from);
            if (i != j || ea - a.data() != eb - b.data() ||
                a.compare(from, i - from, b, from, j - from) != 0) {
                __builtin_trap();
            }
            const char* in = text + from;
            const char* jn = text + from;
            ea = kernels->CopyUnescaped(in, text + n, a.data());
            eb = portable.CopyUnescaped(jn, text + n, b.data());
            if (in != jn || ea - a.data() != eb - b.data() ||
                a.compare(0, static_cast<size_t>(ea - a.data()), b, 0,
                          static_cast<size_t>(eb - b.data())) != 0) {
                __builtin_trap();
            }
            if (from + 19 <= n &&
                kernels->TimestampShape(text + from) != portable.TimestampShape(text + from)) {
                __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CompareKernels(bytes);
    // Large files are cut into runs; small inputs exercise the cutting with a tiny target.
    if (const auto split = DataChunks::Find(bytes, 16)) {
        size_t from = split->ContentBegin;
        for (size_t to : split->Ends) {
            if (to < from || to > split->ContentEnd) {
                __builtin_trap();
            }
            from = to;
        }
    }
    Rowset rowset;
    Rowset parsed;
    Rowset severalThreads;
    const AdoResult one = RowsetReader::Load(bytes, rowset);
    const size_t head = bytes.find("<rs:data>");
    ReadOptions runs;
    runs.ThreadsFrom = 0;
    runs.Threads = 2 + size % 7;
    runs.ReadAhead = head == std::string_view::npos ? 64 : head + 32;
    const AdoResult several = RowsetReader::Load(bytes, severalThreads, runs);
    const bool loaded = one.Ok();
    if (loaded != RowsetReader::LoadByParser(bytes, parsed).Ok() || several.Ok() != loaded ||
        several.Detail != one.Detail) {
        __builtin_trap();
    }
    if (!loaded) {
        return 0;
    }
    std::string fromSeveral;
    std::string fromOne;
    if (RowsetWriter::Save(severalThreads, fromSeveral).Ok() !=
            RowsetWriter::Save(rowset, fromOne).Ok() ||
        fromSeveral != fromOne) {
        __builtin_trap();
    }
    std::string first;
    if (!RowsetWriter::Save(rowset, first)) {
        // NaN cannot come from text, but a hierarchical file may carry pending changes.
        return 0;
    }
    std::string byParser;
    if (!RowsetWriter::Save(parsed, byParser) || byParser != first) {
        __builtin_trap();
    }
    Rowset again;
    if (!RowsetReader::Load(first, again)) {
        __builtin_trap();
    }
    std::string second;
    if (!RowsetWriter::Save(again, second) || second != first) {
        __builtin_trap();
    }
    return 0;
}
