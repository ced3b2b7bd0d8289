#pragma once
// Produces numbered chunks of output on several threads and hands them on in their order, so
// a large document is formatted on every core it may use while its bytes still leave in
// sequence. The calling thread and the helpers (threads of WorkerPool, kept from one run to
// the next) format chunks and hand on whatever is next and ready, one at a time; at most
// kSlotsPerThread chunks a thread are held at once, each in a buffer that is reused for later
// chunks, so memory stays a few chunks a thread whatever the document's size.

#include <cstddef>
#include <functional>

#include "ado/xml/XmlOutput.h"

class OrderedChunks {
  public:
    static constexpr size_t kSlotsPerThread = 2;

    // Writes chunk `chunk` into `out` (a reused block); `thread` is 0 on the calling thread
    // and 1 to threads - 1 on the helpers, so each can keep state of its own. False stops
    // the run.
    using Format = std::function<bool(size_t chunk, unsigned thread, OutputBlock& out)>;
    // Takes one chunk's bytes, in chunk order, on any thread but never on two at once.
    // False stops the run.
    using Deliver = std::function<bool(const OutputBlock& bytes)>;

    // Formats on up to `threads` threads, the calling one included (at least one). Returns
    // the number of chunks delivered: `chunks`, or the number of the first chunk whose
    // formatting or delivery failed. Helpers that cannot be had leave their share to the
    // others; with none, the calling thread does all the work.
    static size_t Run(size_t chunks, unsigned threads, const Format& format,
                      const Deliver& deliver);
};
