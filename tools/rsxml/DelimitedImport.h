#pragma once
// Orders from a spreadsheet: rows of CSV or TSV text typed into a recordset with the fields of
// a structure file, each value converted exactly as typing it into the grid converts it, and
// saved as ADO saves rows added to a fabricated recordset (every row a pending insert).
//
// The text is UTF-8, with or without a byte-order mark; its separator is detected (a TAB,
// ';' or ','). The first row names fields of the structure, in any order and any letter case;
// fields it does not name stay null, and so does an empty cell. A row whose cells are all
// empty is skipped, as a grid drops a new row left empty.

#include <string>

#include "com/Types.h"

struct ImportCounts {
    long Rows = 0;
};

// Reads `structureFile` and `dataFile` and replaces `outFile` with the recordset (atomically,
// so a failure leaves it as it was). Values are converted in the locale the runtime uses for
// LOCALE_USER_DEFAULT. Raises Exception, and writes nothing, when:
//   the structure cannot be loaded: "<file>: <ADO's description>";
//   the data cannot be read: "<file>: <the system's reason>";
//   the header is empty, names an unknown field or one twice, or names a field that takes no
//   text: "<file>, line 1, column N: <reason>"; or leaves out a field that may not be null
//   (the file would not load again): "<file>, line 1: <reason>";
//   a row has more or fewer cells than the header: "<file>, line L: <reason>";
//   a value is refused, or missing where the field may not be null:
//   "<file>, line L, column N (<field>): <the grid's refusal>";
//   the output cannot be written: "<file>: <ADO's description>".
ImportCounts ImportDelimited(const std::string& structureFile, const std::string& dataFile,
                             const std::string& outFile);
