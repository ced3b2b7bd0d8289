#pragma once
// Produces numbered chunks of output on two threads and hands them on in their order, so a
// large document is formatted on both cores while its bytes still leave in sequence. Both
// threads format chunks and hand on whatever is next and ready, one at a time; at most
// kSlots chunks are held at once, each in a buffer that is reused for later chunks, so memory
// stays a few chunks whatever the document's size.

#include <cstddef>
#include <functional>

#include "ado/xml/XmlOutput.h"

class OrderedChunks {
  public:
    static constexpr size_t kSlots = 4;

    // Writes chunk `chunk` into `out` (a reused block); `thread` is 0 on the calling thread
    // and 1 on the other, so each can keep state of its own. False stops the run.
    using Format = std::function<bool(size_t chunk, unsigned thread, OutputBlock& out)>;
    // Takes one chunk's bytes, in chunk order, on either thread but never on both at once.
    // False stops the run.
    using Deliver = std::function<bool(const OutputBlock& bytes)>;

    // Returns the number of chunks delivered: `chunks`, or the number of the first chunk
    // whose formatting or delivery failed. When the second thread cannot be started the
    // calling thread does all the work.
    static size_t Run(size_t chunks, const Format& format, const Deliver& deliver);
};
