#pragma once
// Order-like recordsets for the benchmarks: eleven columns (integers, text with non-ASCII
// letters and characters the format escapes, dates, currency, a float, a Boolean, some
// nulls), the shape of the program's order headers, generated from a fixed seed.

#include <cstddef>
#include <string>

#include "ado/model/Rowset.h"

class OrderRowsets {
  public:
    // A committed recordset of `rows` rows, built straight into the row store.
    static void Build(size_t rows, Rowset& out);
    // The same recordset saved, cached per row count for the whole run.
    static const std::string& Saved(size_t rows);
};
