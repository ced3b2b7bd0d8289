/*
 * Both entry points build a RowReader over the input and namespaces: Read for an already parsed
 * data node, and Scan for the section's text range, first choosing how many runs that text is read
 * in.
 */
#include "ado/xml/DataReader.h"

#include <algorithm>

#include "ado/xml/ReadLimits.h"
#include "ado/xml/ReadTrace.h"
#include "ado/xml/RowReader.h"
#include "base/WorkerPool.h"

using row_reader::RowReader;

AdoResult DataReader::Read(pugi::xml_node data, XmlInput& input, XmlNamespaces& ns,
                           const RowsetLayout& layout) {
    RowReader reader(input, ns);
    return reader.ReadData(data, layout);
}

std::optional<AdoResult> DataReader::Scan(XmlInput& input, XmlNamespaces& ns,
                                          const RowsetLayout& layout, size_t from, size_t to,
                                          const ReadOptions& options, bool& oneThreadAgain) {
    RowReader reader(input, ns);
    // Threads 0 means one per core; the count is clamped to 1..ReadLimits::kMaxThreads, and
    // content shorter than ThreadsFrom bytes is read as one run.
    const size_t threads = options.Threads == 0 ? WorkerPool::Cores() : options.Threads;
    const size_t runs = to - from >= options.ThreadsFrom
                            ? std::clamp<size_t>(threads, 1, ReadLimits::kMaxThreads)
                            : 1;
    std::optional<AdoResult> r = reader.ScanData(layout, from, to, runs);
    // Taken after the scan, whose course decides whether the reader gave up before the later runs.
    oneThreadAgain = reader.GaveUpBeforeLaterRuns();
    // The trace is filled only when the scan gave a result and at least one later run existed.
    if (options.Trace && r && reader.LaterRuns() != 0) {
        options.Trace->OtherRuns = reader.LaterRuns();
        options.Trace->RowsFromOtherThreads = reader.RowsFromOtherThreads();
    }
    return r;
}
